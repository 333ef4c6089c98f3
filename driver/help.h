// Help and version: the command lines that ask about the program instead of running it.
#pragma once

#include <string>
#include <string_view>

#include "platform/host_text.h"
#include "platform/platform.h"

namespace ndr {

enum class InformationRequest { kNone, kHelp, kVersion };

// kHelp or kVersion only when the whole command tail, blanks and tabs around it aside, is one
// of the words below; every other tail, "--help RCF" too, keeps its meaning as an address.
InformationRequest InformationRequestOf(std::string_view command_tail);

std::string UsageText(const HostText& host);
// The build's version, and its revision when it was built from a git checkout.
std::string VersionText(const HostText& host);

// Writes the usage or version text to standard output when the command tail asks for it and
// returns true; no file has been touched and no environment entry read then.
bool AnswerInformationRequest(Platform& platform);

}  // namespace ndr

// Plain-language lines on standard error, beside what the module itself writes: one line per
// unusual event, so that a user learns what happened without the DOS report changing.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace ndr {

// Writes "<program name>: <text>" and the host's line end to standard error. Never fails and
// never throws: a line that cannot be written is dropped.
void WriteDiagnosticLine(Platform& platform, std::string_view text) noexcept;

}  // namespace ndr

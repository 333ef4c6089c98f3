// The fatal report and the program-wide handler behind Fatal.
#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/platform.h"

namespace ndr {
namespace {

Platform* g_platform = nullptr;
FatalHook g_hook = nullptr;
PendingOutput* g_pending_output = nullptr;

void AppendHex4(std::string& out, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string FatalReportText(ErrorCode code, CallSite site) {
  // Kept: the run-time writes every piece of its location message in this order.
  std::string text = "\r\n";
  text += MessageText(code);
  text += " in ";
  text += "line ";
  text += "No line number in ";
  text += "module ";
  text += "NDR-0003";
  text += " at address ";
  AppendHex4(text, site.segment);
  text += ':';
  AppendHex4(text, site.offset);
  text += "\r\n";
  return text;
}

void WriteFatalReportAndExit(Platform& platform, ErrorCode code, CallSite site) {
  platform.WriteStandardOutput(FatalReportText(code, site));
  if (PendingOutput* pending = std::exchange(g_pending_output, nullptr); pending != nullptr) {
    pending->WriteOutIgnoringErrors();
  }
  platform.CloseAll();
  if (platform.InputAndOutputAreConsole()) {
    platform.WriteStandardOutput("\r\nHit any key to return to system");
    platform.WaitForKeyPress();
    platform.WriteStandardOutput("\r\n");
  }
  platform.Exit(255);
  std::abort();  // Exit never returns; the compiler cannot see that through a virtual call.
}

void HoldPendingOutput(PendingOutput* output) { g_pending_output = output; }

void ReleasePendingOutput(PendingOutput* output) {
  if (g_pending_output == output) g_pending_output = nullptr;
}

void InstallFatalPlatform(Platform* platform) { g_platform = platform; }

FatalHook SetFatalHook(FatalHook hook) {
  FatalHook previous = g_hook;
  g_hook = hook;
  return previous;
}

void Fatal(ErrorCode code, CallSite site) {
  if (g_hook != nullptr) g_hook(code, site);
  if (g_platform != nullptr) WriteFatalReportAndExit(*g_platform, code, site);
  // No platform: a library caller outside the program. Still never return.
  std::fputs(FatalReportText(code, site).c_str(), stdout);
  std::exit(255);
}

}  // namespace ndr

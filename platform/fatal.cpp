// The fatal report, its line on standard error, and the program-wide handler behind Fatal.
#include "platform/fatal.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "platform/byte_text.h"
#include "platform/diagnostic.h"
#include "platform/host_platform.h"
#include "platform/platform.h"
#include "platform/program_end.h"
#include "platform/terminal.h"

namespace ndr {
namespace {

Platform* g_platform = nullptr;
FatalHook g_hook = nullptr;

// A caller that installed no platform (a library user) still gets the report and the exit.
Platform& ReportingPlatform() {
  if (g_platform != nullptr) return *g_platform;
  static const std::unique_ptr<Platform> host = MakeHostPlatform(0, nullptr);
  return *host;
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

std::string FatalDiagnosticText(const Status& failure, CallSite site) {
  if (!failure.operation.empty()) {
    std::string text = "cannot " + failure.operation;
    if (!failure.path.empty()) text += " " + failure.path;
    return text + ": " + failure.reason;
  }
  if (failure.code == ErrorCode::kOutOfMemory) {
    return "out of memory: the system gives the program no more";
  }
  // A failure that nothing described: the report's own words and place.
  std::string text(MessageText(failure.code));
  text += " at address ";
  AppendHex4(text, site.segment);
  text += ':';
  AppendHex4(text, site.offset);
  return text;
}

void WriteFatalReportAndExit(Platform& platform, const Status& failure, CallSite site) {
  WriteOutPendingOutput();
  platform.CloseAll();
  platform.WriteStandardOutput(FatalReportText(failure.code, site));
  try {
    WriteDiagnosticLine(platform, FatalDiagnosticText(failure, site));
  } catch (const std::bad_alloc&) {
    // No memory left for the line's text: the message alone, built from none.
    WriteDiagnosticLine(platform, MessageText(failure.code));
  }
  Terminal& terminal = platform.terminal();
  if (terminal.InputIsTerminal() && terminal.OutputIsTerminal()) {
    platform.WriteStandardOutput("\r\nHit any key to return to system");
    terminal.WaitForKeyPress();
    platform.WriteStandardOutput("\r\n");
  }
  EndProgram(platform, 255);
}

FatalPlatformScope::FatalPlatformScope(Platform& platform) : previous_(g_platform) {
  g_platform = &platform;
}

FatalPlatformScope::~FatalPlatformScope() { g_platform = previous_; }

FatalHookScope::FatalHookScope(FatalHook hook) : previous_(g_hook) { g_hook = hook; }

FatalHookScope::~FatalHookScope() { g_hook = previous_; }

void Fatal(const Status& failure, CallSite site) {
  if (g_hook != nullptr) g_hook(failure, site);
  WriteFatalReportAndExit(ReportingPlatform(), failure, site);
}

void Fatal(ErrorCode code, CallSite site) { Fatal(Failure(code), site); }

}  // namespace ndr

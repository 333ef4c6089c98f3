// The one fatal path: every run-time failure ends the program here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/error_code.h"
#include "platform/status.h"

namespace ndr {

class Platform;

// Where a failing operation was called from, shown as SSSS:OOOO in the report. The segment names
// the subsystem, the offset the call site within it; both are fixed, so the report is the same
// from run to run and build to build.
struct CallSite {
  std::uint16_t segment;
  std::uint16_t offset;
};

// Subsystem segments of the call-site values.
inline constexpr std::uint16_t kDriverSegment = 0x1000;
inline constexpr std::uint16_t kConfigSegment = 0x2000;
inline constexpr std::uint16_t kNodesSegment = 0x3000;
inline constexpr std::uint16_t kReportsSegment = 0x4000;
inline constexpr std::uint16_t kTextSegment = 0x5000;
inline constexpr std::uint16_t kConsoleSegment = 0x6000;

// The report text: CR LF, message and location pieces, CR LF.
std::string FatalReportText(ErrorCode code, CallSite site);

// The line on standard error (without program name and line end) for the fatal end with
// `failure` at `site`: the failed call in words when it is described, else the message and site.
std::string FatalDiagnosticText(const Status& failure, CallSite site);

// Writes out the pending output and closes every open file, writes the report to standard output
// and the failure in plain words to standard error, prompts for a key only when standard input
// and output are both the console, and ends the program with exit code 255. The files come first:
// a report that finds nowhere to go (a broken pipe) must not cost the list its last lines.
[[noreturn]] void WriteFatalReportAndExit(Platform& platform, const Status& failure, CallSite site);

// While alive, Fatal reports through `platform`; the one installed before comes back after.
// Without one, Fatal reports through a platform of this host made for the purpose.
class FatalPlatformScope {
 public:
  explicit FatalPlatformScope(Platform& platform);
  ~FatalPlatformScope();
  FatalPlatformScope(const FatalPlatformScope&) = delete;
  FatalPlatformScope& operator=(const FatalPlatformScope&) = delete;

 private:
  Platform* previous_;
};

// While alive, Fatal calls `hook` in place of the report; the hook must not return (tests throw).
using FatalHook = void (*)(const Status& failure, CallSite site);
class FatalHookScope {
 public:
  explicit FatalHookScope(FatalHook hook);
  ~FatalHookScope();
  FatalHookScope(const FatalHookScope&) = delete;
  FatalHookScope& operator=(const FatalHookScope&) = delete;

 private:
  FatalHook previous_;
};

// Ends the program with the failure of a call made at `site`; its code is the run-time error.
[[noreturn]] void Fatal(const Status& failure, CallSite site);
// Ends the program with the run-time error `code`, raised at `site` by no call that has more to
// say.
[[noreturn]] void Fatal(ErrorCode code, CallSite site);

}  // namespace ndr

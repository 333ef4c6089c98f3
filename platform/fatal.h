// The one fatal path: every run-time failure ends the program here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/error_code.h"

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

// Writes the report to standard output, closes every open file, prompts for a key only when
// standard input and output are both the console, and exits with code 255.
[[noreturn]] void WriteFatalReportAndExit(Platform& platform, ErrorCode code, CallSite site);

// The platform that Fatal reports through; the driver installs the real one.
void InstallFatalPlatform(Platform* platform);

// File output still held in memory. The fatal path writes it out before it closes the files, as
// closing a buffered file does, so that what the program wrote before a failure is in its file;
// errors are ignored there, the program is ending with its report already.
class PendingOutput {
 public:
  virtual void WriteOutIgnoringErrors() = 0;

 protected:
  ~PendingOutput() = default;
};

// The one pending output of the run (the report file is its only buffered file); Release clears
// it only when `output` is the one held.
void HoldPendingOutput(PendingOutput* output);
void ReleasePendingOutput(PendingOutput* output);

// Tests replace the report by a hook that must not return (it throws).
using FatalHook = void (*)(ErrorCode code, CallSite site);
FatalHook SetFatalHook(FatalHook hook);

// Ends the program with the run-time error `code`, raised at `site`.
[[noreturn]] void Fatal(ErrorCode code, CallSite site);

}  // namespace ndr

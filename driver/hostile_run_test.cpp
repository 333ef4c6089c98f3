// Whole runs on the in-memory platform that the outside disturbs: inputs that change while they
// are read, interrupts during the run, and inputs that the run must not open for writing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "config/call_sites.h"
#include "driver/run.h"
#include "platform/fatal.h"
#include "platform/interrupt.h"
#include "reports/call_sites.h"
#include "testing/diagnostic_line.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/records.h"
#include "testing/test_net.h"

namespace ndr {
namespace {

using testing::DiagnosticLine;
using testing::FakePlatform;

// The title line that the tail "RCF" puts first in the list of net 250, with the CR LF line end.
const std::string kTitle = "NET 250 MAILING LIST\r\n";

// Calls `disturb` once, when the `nth` read of the file `dos_path` is about to happen.
class DisturbedPlatform : public FakePlatform {
 public:
  // dos_path_ is compared with HostPathOf of each handle read, so it must be spelled exactly as
  // the platform keeps it.
  DisturbedPlatform(std::string dos_path, int nth, std::function<void(DisturbedPlatform&)> disturb)
      : dos_path_(std::move(dos_path)), nth_(nth), disturb_(std::move(disturb)) {}

  Status ReadAt(FileHandle handle, std::int64_t offset_bytes, std::span<std::uint8_t> buffer,
                std::size_t& got_bytes) override {
    // reads_ counts only reads of dos_path_; the == test fires `disturb` once, on the nth such
    // read, and before the read itself, so that read already sees the change.
    if (HostPathOf(handle) == dos_path_ && ++reads_ == nth_) disturb_(*this);
    return FakePlatform::ReadAt(handle, offset_bytes, buffer, got_bytes);
  }

 private:
  std::string dos_path_;
  int nth_;
  int reads_ = 0;
  std::function<void(DisturbedPlatform&)> disturb_;
};

// Two live records of net 250, nodes 1 and 2, whose list lines are "Alpha,,,,," and "Beta,,,,,".
std::string NodeFile() {
  return testing::NodeRecordBytes({.zone = 2, .net = 250, .node = 1, .mail_name = "Alpha"}) +
         testing::NodeRecordBytes({.zone = 2, .net = 250, .node = 2, .mail_name = "Beta"});
}

// Tail "RCF", NODEDUES at the test net's directory, and the configuration, node and index files of
// net 2:250.
void AddNet(FakePlatform& platform) {
  platform.command_tail = "RCF";
  platform.environment["NODEDUES"] = testing::kNetDataDir;
  platform.AddFile(testing::kNetConfig,
                   testing::ConfigRecordBytes(0, 0, 2, 250) + testing::ConfigRecordBytes(2, 250));
  platform.AddFile(testing::kNetNodes, NodeFile());
  platform.AddFile(testing::kNetIndex, testing::IndexBytes({0, 1, 2}));
}

// Runs the program to its end; what ended it.
testing::ExitCalled RunWhole(FakePlatform& platform) {
  const testing::ScopedRealFatalPath real_fatal_path;
  // A finished run throws testing::ExitCalled; if RunProgram returns instead, the -1 below is
  // returned, which no test expects.
  try {
    RunProgram(platform);
  } catch (const testing::ExitCalled& exit) {
    return exit;
  }
  return {-1};
}

// The request flag is the process's: no test may leave it set for the next.
class InterruptRequestReset {
 public:
  // Cleared on entry too, so a flag left by an earlier test cannot end this one.
  InterruptRequestReset() { g_interrupt_request = 0; }
  ~InterruptRequestReset() { g_interrupt_request = 0; }
};

// Each change comes before the first read of `file`, and `list` shows what the run wrote before it
// noticed. A node file rewritten with the same bytes and a configuration rewritten with the same
// records still count as changed.
TEST(HostileRunTest, AnInputThatChangesWhileItIsReadEndsTheRunAsADeviceFault) {
  struct Case {
    std::string name;
    std::string file;  // before its first read, `change` changes
    std::function<void(FakePlatform&)> change;
    std::string changed;  // the file it changes
    CallSite site;
    std::string list;  // what the list holds then
  };
  const std::string nodes = NodeFile();
  const Case cases[] = {
      {"node file cut", testing::kNetIndex,
       [&](FakePlatform& p) { p.AddFile(testing::kNetNodes, nodes.substr(0, 100)); },
       testing::kNetNodes, kSiteMailingListNodesUnchanged, kTitle + "Alpha,,,,,\r\nBeta,,,,,\r\n"},
      {"node file grown", testing::kNetIndex,
       [&](FakePlatform& p) { p.AddFile(testing::kNetNodes, nodes + nodes); }, testing::kNetNodes,
       kSiteMailingListNodesUnchanged, kTitle + "Alpha,,,,,\r\nBeta,,,,,\r\n"},
      {"node file rewritten, as long as before", testing::kNetIndex,
       [&](FakePlatform& p) { p.AddFile(testing::kNetNodes, nodes); }, testing::kNetNodes,
       kSiteMailingListNodesUnchanged, kTitle + "Alpha,,,,,\r\nBeta,,,,,\r\n"},
      {"index cut", testing::kNetIndex,
       [](FakePlatform& p) { p.AddFile(testing::kNetIndex, testing::IndexBytes({0})); },
       testing::kNetIndex, kSiteMailingListIndexUnchanged, kTitle},
      {"configuration rewritten", testing::kNetConfig,
       [](FakePlatform& p) {
         p.AddFile(testing::kNetConfig,
                   testing::ConfigRecordBytes(0, 0, 2, 250) + testing::ConfigRecordBytes(2, 250));
       },
       testing::kNetConfig, kSiteLoadConfigUnchanged, ""},
  };
  for (const Case& c : cases) {
    // With nth 1 the change comes before the first read of c.file.
    DisturbedPlatform platform(c.file, 1, c.change);
    AddNet(platform);
    const testing::ExitCalled exit = RunWhole(platform);
    EXPECT_EQ(exit.exit_code, 255) << c.name;
    // Standard output gets the fatal report for a device I/O error at the case's call site;
    // standard error names the changed file.
    EXPECT_EQ(platform.standard_output, FatalReportText(ErrorCode::kDeviceIoError, c.site))
        << c.name;
    EXPECT_EQ(platform.standard_error,
              DiagnosticLine("cannot read " + c.changed + ": the file changed while it was read"))
        << c.name;
    // value_or("") treats a list never created as empty; in the configuration case no list is
    // expected.
    EXPECT_EQ(platform.FileBytes(testing::kNetReport).value_or(""), c.list) << c.name;
  }
}

// The run must stop, write out the list as it stands and leave no file open.
TEST(HostileRunTest, AnInterruptEndsTheRunWithWhatTheListHoldsWrittenOut) {
  const InterruptRequestReset reset;
  struct Case {
    std::string name;
    std::string file;  // the interrupt comes before the first read of this file
    std::string want_error;
    std::optional<std::string> list;
  };
  const Case cases[] = {
      {"while the configuration is read", testing::kNetConfig, "interrupted by SIGTERM",
       std::nullopt},
      {"while the net is read", testing::kNetIndex,
       "interrupted by SIGTERM; the list " + std::string(testing::kNetReport) + " holds 1 line",
       kTitle},
  };
  for (const Case& c : cases) {
    // Cleared for each case, since the previous case's disturbance left 15 set.
    g_interrupt_request = 0;
    // The run must report request 15 as SIGTERM, as want_error shows.
    DisturbedPlatform platform(c.file, 1, [](FakePlatform&) { g_interrupt_request = 15; });
    AddNet(platform);
    const testing::ExitCalled exit = RunWhole(platform);
    // The run must have asked the platform to catch interrupts.
    EXPECT_TRUE(platform.catching_interrupts) << c.name;
    EXPECT_EQ(exit.exit_code, 255) << c.name;
    EXPECT_EQ(exit.interrupt, 15) << c.name;
    EXPECT_EQ(platform.standard_output, "") << c.name;
    EXPECT_EQ(platform.standard_error, DiagnosticLine(c.want_error)) << c.name;
    // Interrupted during the configuration, no list exists (nullopt); during the net, the list
    // holds only the title, the "1 line" of the message.
    EXPECT_EQ(platform.FileBytes(testing::kNetReport), c.list) << c.name;
    // Every file the run opened is closed, even when interrupted.
    EXPECT_EQ(platform.OpenFileCount(), 0U) << c.name;
  }
}

TEST(HostileRunTest, AnInterruptAfterTheListIsWrittenStillEndsTheRunAsOne) {
  const InterruptRequestReset reset;
  // Set before the run: nothing looks at it until the end, where it must not be lost.
  class LateInterrupt : public FakePlatform {
   public:
    // Raising the request as the list's file is closed puts it after the last line is written.
    Status Close(FileHandle handle) override {
      if (HostPathOf(handle) == testing::kNetReport) g_interrupt_request = 1;
      return FakePlatform::Close(handle);
    }
  } platform;
  AddNet(platform);
  const testing::ExitCalled exit = RunWhole(platform);
  // Request 1 still ends the run as an interrupt, reported as SIGHUP, while the list holds every
  // line.
  EXPECT_EQ(exit.interrupt, 1);
  EXPECT_EQ(platform.standard_error, DiagnosticLine("interrupted by SIGHUP"));
  EXPECT_EQ(platform.FileBytes(testing::kNetReport), kTitle + "Alpha,,,,,\r\nBeta,,,,,\r\n");
}

}  // namespace
}  // namespace ndr

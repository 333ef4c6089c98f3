// Network selection, the whole run and its two ends, on the in-memory platform.
#include "driver/run.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "config/config_record.h"
#include "platform/fatal.h"
#include "testing/data_dir.h"
#include "testing/diagnostic_line.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/gtest/platform_calls.h"
#include "testing/test_net.h"

namespace ndr {
namespace {

using testing::ExitCalled;
using testing::FakePlatform;

// A package whose home net is 1:100, with a record of its own named "h".
void AddHomeConfig(FakePlatform& platform) {
  // The second record belongs to net 1:100 and carries the name "h". Writing with an empty
  // directory puts both records where a run with no NODEDUES setting looks for them.
  testing::DataDir dir;
  dir.ConfigRecord(0, 0, 1, 100).ConfigRecord(1, 100, 0, 0, "h");
  dir.WriteTo(platform, "");
}

TEST(SelectNetworkTest, CommandLineAddressChoosesZoneAndNet) {
  struct Case {
    std::string tail;
    float zone;
    float net;
  };
  // Worked cases: "2:250/10" makes 2:250 current, and "250/10" keeps zone 1 but takes net 250. A
  // bare "10" or "10.1" leaves 1:100. "n/a" gives 0:0, and "RCF 2:250/10" gives 0:250, because
  // SelectNetwork stores whatever the parse leaves in its zero-started zone and net. The empty
  // tail returns before any parse.
  const Case cases[] = {
      {"", 1, 100},
      {"   ", 1, 100},
      {"2:250/10", 2, 250},
      {"250/10", 1, 250},
      {"10", 1, 100},
      {"10.1", 1, 100},
      {"n/a", 0, 0},
      {"1:100/5", 1, 100},
      {"RCF", 1, 100},
      {"2:250/10 RCF", 2, 250},
      {"RCF 2:250/10", 0, 250},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    AddHomeConfig(platform);
    platform.command_tail = c.tail;
    RunState state(platform);
    // The zone and net are preset to the home net so that each case shows only what selection
    // changed. The 'h' byte must survive, since selection keeps the home net's configuration
    // record.
    state.current_zone = 1;
    state.current_net = 100;
    state.config_record[kNetworkNameOffset] = 'h';
    SelectNetwork(state);
    EXPECT_EQ(state.current_zone, c.zone) << c.tail;
    EXPECT_EQ(state.current_net, c.net) << c.tail;
    EXPECT_EQ(state.config_record[kNetworkNameOffset], 'h')
        << "configuration reloaded for " << c.tail;
  }
}

TEST(RunProgramTest, NormalEndClosesEverythingAndExitsZero) {
  FakePlatform platform;
  AddHomeConfig(platform);
  platform.command_tail = "rcf";
  // RunProgram never returns. The fake platform's exit throws ExitCalled, so the checks after it
  // can still run.
  try {
    RunProgram(platform);
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.exit_code, 0);
  }
  // After a normal end, no file is left open and the list holds only its heading, because net
  // 1:100 has no node records.
  EXPECT_EQ(platform.OpenFileCount(), 0U);
  EXPECT_EQ(platform.FileBytes("NDR-0003.TXT"), "NET 100 MAILING LIST\r\n");
  EXPECT_TRUE(platform.HasFile("N2774.IDX"));
  EXPECT_EQ(platform.standard_output, "");
}

TEST(FatalReportTest, EveryMessageGivesTheExactReportAndExitCode255) {
  const ErrorCode codes[] = {
      ErrorCode::kIllegalFunctionCall, ErrorCode::kTypeMismatch,
      ErrorCode::kDeviceIoError,       ErrorCode::kDiskFull,
      ErrorCode::kBadRecordNumber,     ErrorCode::kTooManyFiles,
      ErrorCode::kPermissionDenied,    ErrorCode::kPathFileAccessError,
      ErrorCode::kPathNotFound,
  };
  for (const ErrorCode code : codes) {
    // Each code is tried with and without a console. Only on a console does the report add the key
    // prompt and wait for exactly one key.
    for (const bool console : {false, true}) {
      FakePlatform platform(console);
      FileHandle open = 0;
      // A file is left open so that the fatal path can be seen closing it.
      ASSERT_EQ(testing::Create(platform, "OPEN.TXT", open), ErrorCode::kNone);
      try {
        WriteFatalReportAndExit(platform, Status{code, {}, {}, {}}, CallSite{0x2000, 0x00AB});
      } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.exit_code, 255);
      }
      std::string want = "\r\n" + std::string(MessageText(code)) +
                         " in line No line number in module NDR-0003 at address 2000:00AB\r\n";
      if (console) want += "\r\nHit any key to return to system\r\n";
      EXPECT_EQ(platform.standard_output, want);
      EXPECT_EQ(platform.fake_terminal.key_presses_waited, console ? 1 : 0);
      EXPECT_EQ(platform.OpenFileCount(), 0U);
    }
  }
}

TEST(FatalReportTest, FailureInsideTheRunGoesThroughTheInstalledPlatform) {
  const testing::ScopedRealFatalPath real_fatal_path;
  FakePlatform platform;
  // The data directory does not exist, so start-up ends at 2000:0010 with "Path not found", and no
  // configuration file is made there.
  platform.environment["NODEDUES"] = "C:\\MISSING";
  try {
    RunProgram(platform);
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.exit_code, 255);
  }
  EXPECT_EQ(
      platform.standard_output,
      "\r\nPath not found in line No line number in module NDR-0003 at address 2000:0010\r\n");
  EXPECT_FALSE(platform.HasFile("C:\\MISSING\\NODEDUES.CFG"));
}

// Runs out of memory in the `nth` write of the list, as a host call that allocates would: the
// list has been written in part by then.
class MemoryShortPlatform : public FakePlatform {
 public:
  explicit MemoryShortPlatform(int nth) : nth_(nth) {}
  Status CreateFile(std::string_view dos_path, std::span<const std::string> inputs,
                    FileHandle& handle) override {
    Status status = FakePlatform::CreateFile(dos_path, inputs, handle);
    // Any path ending in .TXT is taken as the list, and its handle is kept so that writes can be
    // counted.
    if (dos_path.ends_with(".TXT")) list_ = handle;
    return status;
  }
  Status WriteAt(FileHandle handle, std::int64_t offset_bytes,
                 std::span<const std::uint8_t> bytes) override {
    // Only writes to the list count. With nth 2, the first write lands and the second throws
    // bad_alloc.
    if (handle == list_ && ++writes_ == nth_) throw std::bad_alloc();
    return FakePlatform::WriteAt(handle, offset_bytes, bytes);
  }

 private:
  int nth_;
  int writes_ = 0;
  FileHandle list_ = 0;
};

TEST(FatalReportTest, RunningOutOfMemoryEndsThroughTheFatalPathKeepingTheList) {
  const testing::ScopedRealFatalPath real_fatal_path;
  MemoryShortPlatform platform(2);
  platform.command_tail = "RCF";
  testing::DataDir dir;
  // Enough lines that the list goes out in several writes.
  dir.Home(2, 250)
      .Net(2, 250)
      .Record({.node = 1,
               .mail_name = "Alexandra Featherstonehaugh",
               .street = "1234 Long Meadow Lane, Unit 5",
               .city = "Springfield"})
      .Entries(std::vector<std::int16_t>(3000, 1));
  dir.UseIn(platform);
  try {
    RunProgram(platform);
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.exit_code, 255);
  }
  EXPECT_EQ(platform.standard_output,
            "\r\nOut of memory in line No line number in module NDR-0003 at address 1000:0010\r\n");
  EXPECT_EQ(platform.standard_error,
            testing::DiagnosticLine("out of memory: the system gives the program no more"));
  // Unwinding the run destroys its writers, which closes the list and every input before the fatal
  // report.
  EXPECT_EQ(platform.OpenFileCount(), 0U);
  const std::string line =
      "Alexandra Featherstonehau,1234 Long Meadow Lane, Unit 5,Springfield,,,\r\n";
  std::string full = "NET 250 MAILING LIST\r\n";
  for (int i = 0; i < 3000; ++i) full += line;
  const std::string list = platform.FileBytes(testing::kNetReport).value_or("");
  // The kept list must be longer than one line, shorter than the whole list, and an exact prefix
  // of it: the first write survived and nothing was written after the failure.
  EXPECT_GT(list.size(), line.size()) << "no line of the list was kept";
  EXPECT_LT(list.size(), full.size());
  EXPECT_EQ(list, full.substr(0, list.size()));
}

}  // namespace
}  // namespace ndr

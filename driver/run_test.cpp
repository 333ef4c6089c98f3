// Network selection, the whole run and its two ends, on the in-memory platform.
#include "driver/run.h"

#include <gtest/gtest.h>

#include "platform/fatal.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/records.h"

namespace ndr {
namespace {

using testing::ConfigRecordBytes;
using testing::ExitCalled;
using testing::FakePlatform;

// A package whose home net is 1:100, with a record of its own.
void AddHomeConfig(FakePlatform& platform) {
  std::string home = ConfigRecordBytes(1, 100);
  home[4] = 'h';
  platform.AddFile("NODEDUES.CFG", ConfigRecordBytes(0, 0, 1, 100) + home);
}

TEST(SelectNetworkTest, CommandLineAddressChoosesZoneAndNet) {
  struct Case {
    std::string tail;
    float zone;
    float net;
  };
  const Case cases[] = {
      {"", 1, 100},           {"   ", 1, 100},         {"2:250/10", 2, 250},
      {"250/10", 1, 250},     {"10", 1, 100},          {"10.1", 1, 100},
      {"n/a", 0, 0},          {"1:100/5", 1, 100},     {"RCF", 1, 100},
      {"2:250/10 RCF", 2, 250}, {"RCF 2:250/10", 0, 250},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    AddHomeConfig(platform);
    platform.command_tail = c.tail;
    RunState state(platform);
    state.current_zone = 1;
    state.current_net = 100;
    state.config_record[4] = 'h';
    SelectNetwork(state);
    EXPECT_EQ(state.current_zone, c.zone) << c.tail;
    EXPECT_EQ(state.current_net, c.net) << c.tail;
    EXPECT_EQ(state.config_record[4], 'h') << "configuration reloaded for " << c.tail;
  }
}

TEST(RunProgramTest, NormalEndClosesEverythingAndExitsZero) {
  FakePlatform platform;
  AddHomeConfig(platform);
  platform.command_tail = "rcf";
  try {
    RunProgram(platform);
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.exit_code, 0);
  }
  EXPECT_EQ(platform.OpenFileCount(), 0U);
  EXPECT_EQ(platform.FileBytes("NDR-0003.TXT"), "NET 100 MAILING LIST\r\n");
  EXPECT_TRUE(platform.HasFile("N2774.IDX"));
  EXPECT_EQ(platform.standard_output, "");
  InstallFatalPlatform(nullptr);
}

TEST(FatalReportTest, EveryMessageGivesTheExactReportAndExitCode255) {
  const ErrorCode codes[] = {
      ErrorCode::kIllegalFunctionCall, ErrorCode::kTypeMismatch,  ErrorCode::kDeviceIoError,
      ErrorCode::kDiskFull,            ErrorCode::kBadRecordNumber, ErrorCode::kTooManyFiles,
      ErrorCode::kPermissionDenied,    ErrorCode::kPathFileAccessError, ErrorCode::kPathNotFound,
  };
  for (const ErrorCode code : codes) {
    for (const bool console : {false, true}) {
      FakePlatform platform;
      platform.console = console;
      FileHandle open = 0;
      ASSERT_EQ(platform.CreateFile("OPEN.TXT", open), ErrorCode::kNone);
      try {
        WriteFatalReportAndExit(platform, code, CallSite{0x2000, 0x00AB});
      } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.exit_code, 255);
      }
      std::string want = "\r\n" + std::string(MessageText(code)) +
                         " in line No line number in module NDR-0003 at address 2000:00AB\r\n";
      if (console) want += "\r\nHit any key to return to system\r\n";
      EXPECT_EQ(platform.standard_output, want);
      EXPECT_EQ(platform.key_presses_waited, console ? 1 : 0);
      EXPECT_EQ(platform.OpenFileCount(), 0U);
    }
  }
}

TEST(FatalReportTest, FailureInsideTheRunGoesThroughTheInstalledPlatform) {
  FakePlatform platform;
  platform.environment["NODEDUES"] = "C:\\MISSING";
  try {
    RunProgram(platform);
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.exit_code, 255);
  }
  EXPECT_EQ(platform.standard_output,
            "\r\nPath not found in line No line number in module NDR-0003 at address 2000:0010\r\n");
  EXPECT_FALSE(platform.HasFile("C:\\MISSING\\NODEDUES.CFG"));
  InstallFatalPlatform(nullptr);
}

}  // namespace
}  // namespace ndr

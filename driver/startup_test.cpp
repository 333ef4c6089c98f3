// Start-up: DataDir, home net and the command text.
#include "driver/startup.h"

#include <gtest/gtest.h>

#include "config/load_config.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/records.h"

namespace ndr {
namespace {

using testing::ConfigRecordBytes;
using testing::FakePlatform;

// A trailing space or forward slash is not a separator, and an empty path gives a lone backslash.
TEST(AddTrailingBackslashTest, OnlyABackslashCounts) {
  struct Case {
    std::string path;
    std::string want;
  };
  const Case cases[] = {
      {"C:\\DATA", "C:\\DATA\\"},   {"C:\\DATA\\", "C:\\DATA\\"},   {"D:", "D:\\"},
      {"C:\\DATA ", "C:\\DATA \\"}, {"/srv/data/", "/srv/data/\\"}, {"", "\\"},
  };
  // The path is streamed after a mismatch so the failing case is named in the output.
  for (const Case& c : cases) EXPECT_EQ(AddTrailingBackslash(c.path), c.want) << c.path;
}

// Trailing blanks and a leading tab survive, bytes above 0x7F such as 0x82 are not capitalised,
// and the text stops at CR or at a NUL inside the string. The last case is built with its length,
// since its NUL would otherwise end the literal.
TEST(FormCommandTextTest, DropsLeadingBlanksAndCapitalisesLetters) {
  struct Case {
    std::string tail;
    std::string want;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"  2:250/10 rcf  ", "2:250/10 RCF  "},
      {"\t10", "\t10"},
      {"n/a", "N/A"},
      {"caf\x82 z", "CAF\x82 Z"},
      {"10\r20", "10"},
      {std::string("10\0 20", 6), "10"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormCommandText(c.tail), c.want) << c.tail;
}

class StartUpTest : public ::testing::Test {
 protected:
  // platform_ is declared before state_, so it already exists when state_ is built over it. While
  // fatal_throws_ lives, a fatal failure reaches the test as a thrown FatalError.
  StartUpTest() : state_(platform_) {}
  FakePlatform platform_;
  RunState state_;
  testing::ScopedFatalThrows fatal_throws_;
};

// The variable's name is matched exactly: the lower-case entry is ignored, and the configuration
// is created inside the directory that NODEDUES names.
TEST_F(StartUpTest, DataDirComesFromTheExactlyNamedVariable) {
  platform_.AddDirectory("C:\\DATA");
  platform_.environment["nodedues"] = "C:\\ELSEWHERE";
  platform_.environment["NODEDUES"] = "C:\\DATA";
  StartUp(state_);
  EXPECT_EQ(state_.data_dir, "C:\\DATA\\");
  EXPECT_TRUE(platform_.HasFile("C:\\DATA\\NODEDUES.CFG"));
}

// Each case gets its own platform and state so that the first cannot leave a configuration file
// for the second. With no data directory the file is created under its bare name, and zone and net
// stay 0.
TEST_F(StartUpTest, LowerCaseNameOrEmptyValueLeavesDataDirEmpty) {
  for (const auto& [name, value] :
       {std::pair<std::string, std::string>{"nodedues", "C:\\DATA"}, {"NODEDUES", ""}}) {
    FakePlatform platform;
    platform.environment[name] = value;
    RunState state(platform);
    StartUp(state);
    EXPECT_EQ(state.data_dir, "") << name;
    EXPECT_TRUE(platform.HasFile("NODEDUES.CFG")) << name;
    EXPECT_EQ(state.current_zone, 0);
    EXPECT_EQ(state.current_net, 0);
  }
}

// The first record names home zone 1 and net 100. Byte 4 of the second record is marked, which
// shows that config_record ends up holding the home net's record, not the package-wide one.
TEST_F(StartUpTest, HomeNetIsMadeCurrentAndItsRecordLoaded) {
  std::string home = ConfigRecordBytes(1, 100);
  home[4] = 'h';
  platform_.AddFile("NODEDUES.CFG", ConfigRecordBytes(0, 0, 1, 100) + home);
  StartUp(state_);
  EXPECT_EQ(state_.current_zone, 1);
  EXPECT_EQ(state_.current_net, 100);
  EXPECT_EQ(state_.config_record[4], 'h');
}

// With home zone 0 and home net 3, the record loaded is the file's third, marked '3' at byte 4,
// although that record itself carries zone 4 and net 44.
TEST_F(StartUpTest, HomeZoneZeroLoadsTheRecordNumberedByTheHomeNet) {
  std::string third = ConfigRecordBytes(4, 44);
  third[4] = '3';
  platform_.AddFile("NODEDUES.CFG",
                    ConfigRecordBytes(0, 0, 0, 3) + ConfigRecordBytes(2, 2) + third);
  StartUp(state_);
  EXPECT_EQ(state_.current_zone, 0);
  EXPECT_EQ(state_.current_net, 3);
  EXPECT_EQ(state_.config_record[4], '3');
}

// No record here is zone 0, net 0, so the home zone and net come from the last record: 2 and 250.
TEST_F(StartUpTest, WithoutAPackageRecordTheLastRecordGivesTheHomeNet) {
  platform_.AddFile("NODEDUES.CFG", ConfigRecordBytes(1, 1) + ConfigRecordBytes(2, 2, 2, 250));
  StartUp(state_);
  EXPECT_EQ(state_.current_zone, 2);
  EXPECT_EQ(state_.current_net, 250);
}

// With home zone 0 the home net is taken as a record number, and -2 makes StartUp end with Bad
// record number.
TEST_F(StartUpTest, NegativeHomeNetWithZoneZeroIsABadRecordNumber) {
  platform_.AddFile("NODEDUES.CFG", ConfigRecordBytes(0, 0, 0, -2));
  try {
    StartUp(state_);
    FAIL() << "no fatal error";
  } catch (const testing::FatalError& error) {
    EXPECT_EQ(error.code, ErrorCode::kBadRecordNumber);
  }
}

// A host whose code page lacks a character of NODEDUES (Windows): the value would name another
// directory, so the run ends before anything is created, with the variable named.
class LossyEnvironmentPlatform : public FakePlatform {
 public:
  // Reports a loss only for NODEDUES and returns the empty text for every other name.
  std::string EnvironmentLoss(std::string_view name) override {
    return name == "NODEDUES" ? "U+0100, which code page 437 cannot hold" : "";
  }
};

// The directory exists and the variable is set, so only the reported loss can stop the run. The
// failure names the variable as its path and puts "its value holds" before the platform's text.
TEST(StartUpLossTest, ANodeduesValueTheCodePageCannotHoldIsPathNotFound) {
  LossyEnvironmentPlatform platform;
  platform.AddDirectory("C:\\?PFEL");
  platform.environment["NODEDUES"] = "C:\\?PFEL";
  RunState state(platform);
  testing::ScopedFatalThrows fatal_throws;
  try {
    StartUp(state);
    FAIL() << "no fatal error";
  } catch (const testing::FatalError& error) {
    EXPECT_EQ(error.code, ErrorCode::kPathNotFound);
    EXPECT_EQ(error.failure.operation, "take the data directory from");
    EXPECT_EQ(error.failure.path, "NODEDUES");
    EXPECT_EQ(error.failure.reason, "its value holds U+0100, which code page 437 cannot hold");
  }
  // Neither the named directory nor the bare-name configuration file gains anything.
  EXPECT_TRUE(platform.Names("C:\\?PFEL").empty());
  EXPECT_FALSE(platform.HasFile("NODEDUES.CFG"));
}

}  // namespace
}  // namespace ndr

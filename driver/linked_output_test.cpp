// Outputs that reach one of the package's files through a link, on the in-memory platform: the
// whole run must stop at the output's create with that file untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/fatal.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/records.h"
#include "testing/test_net.h"

namespace ndr {
namespace {

using testing::ExitCalled;
using testing::FakePlatform;

constexpr CallSite kResultCreate{kReportsSegment, 0x0010};
constexpr CallSite kReportCreate{kReportsSegment, 0x0040};

void AddNet(FakePlatform& platform) {
  platform.environment["NODEDUES"] = testing::kNetDataDir;
  platform.command_tail = "RCF";
  platform.AddFile(testing::kNetConfig,
                   testing::ConfigRecordBytes(0, 0, 2, 250) + testing::ConfigRecordBytes(2, 250));
  platform.AddFile(testing::kNetNodes,
                   testing::NodeRecordBytes({.zone = 2, .net = 250, .node = 1, .mail_name = "A"}));
  platform.AddFile(testing::kNetIndex, testing::IndexWithNodes({{1, 1}}));
}

int RunWhole(FakePlatform& platform) {
  const testing::ScopedRealFatalPath real_fatal_path;
  int exit_code = -1;
  try {
    RunProgram(platform);
  } catch (const ExitCalled& exit) {
    exit_code = exit.exit_code;
  }
  return exit_code;
}

TEST(LinkedOutputTest, AnOutputThatIsAnInputIsRefusedAtItsCreate) {
  struct Case {
    const char* output;
    const char* input;
    CallSite site;
  };
  // The result-code file comes before the net's files are opened and after the configuration
  // is closed again: no file of the net is open when it is created.
  const Case cases[] = {
      {testing::kNetResult, testing::kNetNodes, kResultCreate},
      {testing::kNetResult, testing::kNetIndex, kResultCreate},
      {testing::kNetResult, testing::kNetConfig, kResultCreate},
      {testing::kNetReport, testing::kNetNodes, kReportCreate},
      {testing::kNetReport, testing::kNetIndex, kReportCreate},
      {testing::kNetReport, testing::kNetConfig, kReportCreate},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.output) + " -> " + c.input;
    FakePlatform platform;
    AddNet(platform);
    const std::string input_bytes = platform.FileBytes(c.input).value_or("");
    platform.AddLink(c.output, c.input);
    EXPECT_EQ(RunWhole(platform), 255) << where;
    EXPECT_EQ(platform.standard_output, FatalReportText(ErrorCode::kPathFileAccessError, c.site))
        << where;
    EXPECT_EQ(platform.FileBytes(c.input), input_bytes) << where;
    // The order of the run's file operations is the same as in a run without links.
    FakePlatform plain;
    AddNet(plain);
    RunWhole(plain);
    const auto create = std::string("create ") + c.output;
    std::vector<std::string> want;
    for (const std::string& line : plain.log) {
      want.push_back(line);
      if (line == create) break;
    }
    std::vector<std::string> got(platform.log.begin(),
                                 platform.log.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                            platform.log.size(), want.size())));
    EXPECT_EQ(got, want) << where;
  }
}

// A link to a file that the run does not read is written through, as any output is.
TEST(LinkedOutputTest, AnOutputLinkedElsewhereIsWritten) {
  FakePlatform platform;
  AddNet(platform);
  platform.AddDirectory("D:\\LISTS");
  platform.AddFile("D:\\LISTS\\LIST.TXT", "old list");
  platform.AddLink(testing::kNetReport, "D:\\LISTS\\LIST.TXT");
  EXPECT_EQ(RunWhole(platform), 0);
  EXPECT_EQ(platform.FileBytes("D:\\LISTS\\LIST.TXT"), "NET 250 MAILING LIST\r\nA,,,,,\r\n");
}

}  // namespace
}  // namespace ndr

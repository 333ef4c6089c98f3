// The lines on standard error, on the in-memory platform: one per fatal end, naming the
// operation, the file and the reason; one per file created because it was missing; none after a
// normal run. Standard output keeps the report byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/fatal.h"
#include "platform/platform.h"
#include "testing/diagnostic_line.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/records.h"
#include "testing/test_net.h"

namespace ndr {
namespace {

using testing::DiagnosticLine;
using testing::FakePlatform;
using testing::FileOp;

// Home net 2:250 with one node, named by one index entry (`first_entry`).
void AddNet(FakePlatform& platform, std::int16_t first_entry = 1) {
  // The configuration's first record is keyed 0:0 and names the home net 2:250, and a record for
  // 2:250 follows. The index's first entry is 0 and so skipped, which makes `first_entry` entry 2,
  // as the diagnostic for a negative entry names it.
  platform.environment["NODEDUES"] = testing::kNetDataDir;
  platform.AddFile(testing::kNetConfig,
                   testing::ConfigRecordBytes(0, 0, 2, 250) + testing::ConfigRecordBytes(2, 250));
  platform.AddFile(testing::kNetNodes,
                   testing::NodeRecordBytes({.zone = 2, .net = 250, .node = 1, .mail_name = "A"}));
  platform.AddFile(testing::kNetIndex, testing::IndexBytes({0, first_entry}));
}

// Gives -1 only if RunProgram returns without calling the fake's exit; every run in these tests is
// expected to exit with 0 or 255.
int RunWhole(FakePlatform& platform) {
  const testing::ScopedRealFatalPath real_fatal_path;
  try {
    RunProgram(platform);
  } catch (const testing::ExitCalled& exit) {
    return exit.exit_code;
  }
  return -1;
}

// The reason text comes from the fake, so the expected lines follow its wording and not the
// host's.
std::string Reason(ErrorCode code) { return FakePlatform::FakeReason(code); }

TEST(DiagnosticTest, EachFatalEndWritesOneLineBesideTheUnchangedReport) {
  struct Case {
    std::string name;
    std::function<void(FakePlatform&)> set_up;
    ErrorCode code;
    CallSite site;
    std::string want_error;
  };
  // The data directory that AddNet puts in NODEDUES, which the messages put before each file name.
  const std::string net = testing::kNetDataDir;
  // FailOn's second argument picks which call of that kind fails: as the messages show, the first
  // create and first write hit the result-code file and the second write hits the list, so the
  // result code is written first.
  const Case cases[] = {
      {"configuration missing its directory",
       [](FakePlatform& p) { p.environment["NODEDUES"] = "C:\\GONE"; },
       ErrorCode::kPathNotFound,
       {kConfigSegment, 0x0010},
       "cannot open C:\\GONE\\NODEDUES.CFG: " + Reason(ErrorCode::kPathNotFound)},
      {"length of the configuration",
       [](FakePlatform& p) { p.FailOn(FileOp::kLength, 1, ErrorCode::kDeviceIoError); },
       ErrorCode::kDeviceIoError,
       {kConfigSegment, 0x0020},
       "cannot find the length of " + net + "\\NODEDUES.CFG: " + Reason(ErrorCode::kDeviceIoError)},
      {"read of the configuration",
       [](FakePlatform& p) { p.FailOn(FileOp::kRead, 1, ErrorCode::kDeviceIoError); },
       ErrorCode::kDeviceIoError,
       {kConfigSegment, 0x0040},
       "cannot read " + net + "\\NODEDUES.CFG: " + Reason(ErrorCode::kDeviceIoError)},
      {"close of the configuration",
       [](FakePlatform& p) { p.FailOn(FileOp::kClose, 1, ErrorCode::kDeviceIoError); },
       ErrorCode::kDeviceIoError,
       {kConfigSegment, 0x0050},
       "cannot close " + net + "\\NODEDUES.CFG: " + Reason(ErrorCode::kDeviceIoError)},
      {"result-code file locked",
       [](FakePlatform& p) { p.FailOn(FileOp::kCreate, 1, ErrorCode::kPermissionDenied); },
       ErrorCode::kPermissionDenied,
       {kReportsSegment, 0x0010},
       "cannot create " + net + "\\NDR-0003.RCF: " + Reason(ErrorCode::kPermissionDenied)},
      {"result code on a full disk",
       [](FakePlatform& p) { p.FailOn(FileOp::kWrite, 1, ErrorCode::kDiskFull); },
       ErrorCode::kDiskFull,
       {kReportsSegment, 0x0018},
       "cannot write " + net + "\\NDR-0003.RCF: " + Reason(ErrorCode::kDiskFull)},
      {"node file without a handle",
       [](FakePlatform& p) { p.FailOn(FileOp::kOpen, 3, ErrorCode::kTooManyFiles); },
       ErrorCode::kTooManyFiles,
       {kReportsSegment, 0x0030},
       "cannot open " + net + "\\N4F1A.NOD: " + Reason(ErrorCode::kTooManyFiles)},
      {"list on a full disk",
       [](FakePlatform& p) { p.FailOn(FileOp::kWrite, 2, ErrorCode::kDiskFull); },
       ErrorCode::kDiskFull,
       {kReportsSegment, 0x0048},
       "cannot write " + net + "\\NDR-0003.TXT: " + Reason(ErrorCode::kDiskFull)},
      {"list that is a link to the node file",
       [](FakePlatform& p) { p.AddLink(testing::kNetReport, testing::kNetNodes); },
       ErrorCode::kPathFileAccessError,
       {kReportsSegment, 0x0040},
       "cannot create " + net + "\\NDR-0003.TXT: it is the same file as " + net +
           "\\N4F1A.NOD, which this run reads"},
      {"negative index entry",
       [](FakePlatform& p) { AddNet(p, -5); },
       ErrorCode::kBadRecordNumber,
       {kReportsSegment, 0x0060},
       "cannot read record -5 of " + net + "\\N4F1A.NOD: bad record number (entry 2 of N4F1A.IDX)"},
      {"home zone 0 with a negative home net",
       [](FakePlatform& p) {
         // Replaces the configuration AddNet wrote with a lone record whose home is zone 0, net
         // -3, so looking up the home record by number fails on -3.
         p.AddFile(testing::kNetConfig, testing::ConfigRecordBytes(0, 0, 0, -3));
       },
       ErrorCode::kBadRecordNumber,
       {kConfigSegment, 0x0030},
       "cannot read record -3 of " + net +
           "\\NODEDUES.CFG: bad record number (records count from 1)"},
      {"address number too large for its mark",
       [](FakePlatform& p) { p.command_tail = "40000% rcf"; },
       ErrorCode::kTypeMismatch,
       {kTextSegment, 0x0501},
       "cannot read the address \"40000% RCF\": a number marked % or & does not fit that type"},
  };
  // AddNet runs before set_up, so each case's change overrides the working net.
  for (const Case& c : cases) {
    FakePlatform platform;
    AddNet(platform);
    c.set_up(platform);
    EXPECT_EQ(RunWhole(platform), 255) << c.name;
    // The report on standard output must stay what FatalReportText gives for that code and site;
    // the diagnostic goes to standard error only.
    EXPECT_EQ(platform.standard_output, FatalReportText(c.code, c.site)) << c.name;
    EXPECT_EQ(platform.standard_error, DiagnosticLine(c.want_error)) << c.name;
  }
}

// Calls FatalDiagnosticText directly, without a run, with failures that carry no operation or
// file, or only some parts.
TEST(DiagnosticTest, FailuresThatNothingDescribedStillGetALine) {
  struct Case {
    Status failure;
    std::string want;
  };
  // The site only shows in the fallback line for a code with no text of its own, as its address.
  const CallSite site{kConsoleSegment, 0x0020};
  const Case cases[] = {
      {{ErrorCode::kOutOfMemory, {}, {}, {}},
       "out of memory: the system gives the program no more"},
      {{ErrorCode::kIllegalFunctionCall, {}, {}, {}}, "Illegal function call at address 6000:0020"},
      {{ErrorCode::kDiskFull, "write", "C:\\A", "full"}, "cannot write C:\\A: full"},
      {{ErrorCode::kTypeMismatch, "read the address", "\"1%%\"", "no"},
       "cannot read the address \"1%%\": no"},
  };
  // The expected text is the label, since the cases have no name.
  for (const Case& c : cases) {
    EXPECT_EQ(FatalDiagnosticText(c.failure, site), c.want) << c.want;
  }
}

TEST(DiagnosticTest, MissingFilesCreatedEmptyAreToldOnceEach) {
  struct Case {
    std::string name;
    std::optional<std::string> nodedues;
    std::string tail;
    bool with_config;
    std::vector<std::string> want_lines;
  };
  const Case cases[] = {
      {"a normal run says nothing", testing::kNetDataDir, "RCF", true, {}},
      {"NODEDUES unset, nothing in the current directory",
       std::nullopt,
       "",
       false,
       {"NODEDUES is not set, so the data directory is the current one; NODEDUES.CFG was "
        "missing; created it empty in C:\\WORK",
        "net 0:0 has no files; created N0.IDX and N0.NOD empty in C:\\WORK"}},
      {"NODEDUES empty",
       "",
       "",
       false,
       {"NODEDUES is empty, so the data directory is the current one; NODEDUES.CFG was "
        "missing; created it empty in C:\\WORK",
        "net 0:0 has no files; created N0.IDX and N0.NOD empty in C:\\WORK"}},
      {"data directory without a configuration",
       testing::kNetDataDir,
       "rcf",
       false,
       {"NODEDUES.CFG was missing; created it empty in C:\\NET",
        "net 0:0 (read from \"RCF\") has no files; created N0.IDX and N0.NOD empty in C:\\NET"}},
      {"a mistyped address",
       testing::kNetDataDir,
       "2:25l/0 RCF",
       true,
       {"net 2:25 (read from \"2:25L/0 RCF\") has no files; created N4E39.IDX and N4E39.NOD "
        "empty in C:\\NET"}},
  };
  // Both directories exist in every case; only the environment and the configuration decide which
  // one the run uses.
  for (const Case& c : cases) {
    FakePlatform platform;
    // When NODEDUES is unset or empty the files are created in the current directory, C:\WORK
    // here.
    platform.AddDirectory(testing::kNetDataDir);
    platform.AddDirectory("C:\\WORK");
    platform.current_directory = "C:\\WORK";
    if (c.with_config) AddNet(platform);
    // AddNet sets NODEDUES, so it is erased here and set again only as the case says.
    platform.environment.erase("NODEDUES");
    if (c.nodedues.has_value()) platform.environment["NODEDUES"] = *c.nodedues;
    platform.command_tail = c.tail;
    // Creating missing files is no failure: the run ends with 0 and prints no report.
    EXPECT_EQ(RunWhole(platform), 0) << c.name;
    EXPECT_EQ(platform.standard_output, "") << c.name;
    std::string want;
    // One diagnostic line per created set of files, in the order given.
    for (const std::string& line : c.want_lines) want += DiagnosticLine(line);
    EXPECT_EQ(platform.standard_error, want) << c.name;
  }
}

// With just one of the net's two files present, only the missing one is created and named.
TEST(DiagnosticTest, OnlyTheMissingOneOfTheNetsFilesIsNamed) {
  struct Case {
    const char* present;
    std::string want;
  };
  const Case cases[] = {
      {testing::kNetNodes, "net 2:250 has no index file; created N4F1A.IDX empty in C:\\NET"},
      {testing::kNetIndex, "net 2:250 has no node file; created N4F1A.NOD empty in C:\\NET"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.environment["NODEDUES"] = testing::kNetDataDir;
    platform.AddFile(testing::kNetConfig,
                     testing::ConfigRecordBytes(0, 0, 2, 250) + testing::ConfigRecordBytes(2, 250));
    // The present file is empty, which is enough for the run not to create it again.
    platform.AddFile(c.present, "");
    EXPECT_EQ(RunWhole(platform), 0) << c.want;
    EXPECT_EQ(platform.standard_error, DiagnosticLine(c.want));
  }
}

}  // namespace
}  // namespace ndr

// The built program at the edges of its process: standard files it was started without, another
// run on the same data directory, outputs that are links to the package's own files. Each run
// must end with the exact report and exit code, and no input may lose a byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <latch>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fatal.h"
#include "platform/host_platform.h"
#include "platform/host_text.h"
#include "reports/call_sites.h"
#include "testing/child_process.h"
#include "testing/diagnostic_line.h"
#include "testing/gtest/platform_calls.h"
#include "testing/records.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::Differences;
using testing::DirectoryFiles;
using testing::Files;
using testing::ReadFileBytes;
using testing::TempDirectory;
using testing::With;
using testing::WriteFileBytes;
using testing::WriteFiles;

constexpr char kConfig[] = "NODEDUES.CFG";
constexpr char kHomeIndex[] = "N4F1A.IDX";
constexpr char kHomeNodes[] = "N4F1A.NOD";
constexpr char kResult[] = "NDR-0003.RCF";
constexpr char kReport[] = "NDR-0003.TXT";
const std::string kResultCode = " 0 \r\n";

testing::NodeSpec Node(std::int16_t net, std::int16_t node, const std::string& name) {
  return {.zone = 2,
          .net = net,
          .node = node,
          .mail_name = name,
          .street = std::to_string(node) + " Main St",
          .city = "Springfield",
          .state = "IL",
          .postal_code = "62701",
          .phone = "217-555-0100"};
}

// Home net 2:250 and its neighbour 2:251, two records each, named by `listings` index entries
// in turn; `first_entry` replaces the home index's first entry.
Files NetFiles(int listings, std::int16_t first_entry = 1) {
  std::vector<std::int16_t> entries;
  for (int i = 0; i < listings; ++i) entries.push_back(static_cast<std::int16_t>(i % 2 + 1));
  std::vector<std::int16_t> home_entries = entries;
  home_entries.at(0) = first_entry;
  return {
      {kConfig, testing::ConfigRecordBytes(0, 0, 2, 250) + testing::ConfigRecordBytes(2, 250)},
      {kHomeNodes, testing::NodeRecordBytes(Node(250, 1, "Alpha")) +
                       testing::NodeRecordBytes(Node(250, 2, "Beta"))},
      {kHomeIndex, testing::IndexBytes(home_entries)},
      {"N4F1B.NOD", testing::NodeRecordBytes(Node(251, 1, "Gamma")) +
                        testing::NodeRecordBytes(Node(251, 2, "Delta"))},
      {"N4F1B.IDX", testing::IndexBytes(entries)},
  };
}

ChildResult RunOn(const fs::path& data_dir, std::vector<std::string> arguments = {"RCF"},
                  std::set<int> closed_standard_files = {}) {
  static TempDirectory working_directory;  // where a stray relative path would land
  testing::ChildRequest request;
  request.program = NDR_PROGRAM_PATH;
  request.arguments = std::move(arguments);
  request.environment = {{"NODEDUES", data_dir.string()}};
  request.working_directory = working_directory.path().string();
  request.closed_standard_files = std::move(closed_standard_files);
  return testing::RunChild(request);
}

void ExpectFatal(const ChildResult& result, ErrorCode code, CallSite site,
                 const std::string& where) {
  EXPECT_EQ(result.standard_output, FatalReportText(code, site)) << where;
  EXPECT_EQ(result.exit_code, 255) << where;
  EXPECT_EQ(result.signal, 0) << where;
  EXPECT_TRUE(testing::IsOneFatalLine(result.standard_error))
      << where << ": " << result.standard_error;
}

void ExpectNormalEnd(const ChildResult& result, const std::string& where) {
  EXPECT_EQ(result.standard_output, "") << where;
  EXPECT_EQ(result.exit_code, 0) << where;
  EXPECT_EQ(result.standard_error, "") << where;
}

// A closed standard file must not be taken by a file of the run: the report meant for standard
// output would be written into the package's files.
TEST(ProcessBoundaryTest, AReportWithNowhereToGoIsDroppedAndNoFileTakesIt) {
  // A negative first index entry ends the run after all of its files are open.
  const Files files = NetFiles(4, -1);
  TempDirectory reference;
  WriteFiles(reference.path(), files);
  ExpectFatal(RunOn(reference.path()), ErrorCode::kBadRecordNumber, kSiteMailingListReadNode,
              "all open");
  const Files want = DirectoryFiles(reference.path());
  ASSERT_EQ(Differences(
                With(With(files, kResult, kResultCode), kReport, "NET 250 MAILING LIST\r\n"), want),
            "");

  const std::set<int> cases[] = {{1}, {0, 1}, {0, 1, 2}, {0}, {2}, {0, 2}};
  for (const std::set<int>& closed : cases) {
    std::string where = "closed:";
    for (const int file : closed) where += " " + std::to_string(file);
    TempDirectory dir;
    WriteFiles(dir.path(), files);
    const ChildResult result = RunOn(dir.path(), {"RCF"}, closed);
    EXPECT_EQ(result.exit_code, 255) << where;
    EXPECT_EQ(result.signal, 0) << where;
    if (!closed.contains(1)) {
      EXPECT_EQ(result.standard_output,
                FatalReportText(ErrorCode::kBadRecordNumber, kSiteMailingListReadNode))
          << where;
    }
    EXPECT_EQ(Differences(want, DirectoryFiles(dir.path())), "") << where;
  }
}

// The first run is played by this process through the platform a run uses, holding the output
// as a run holds it while writing; the program is the second run.
TEST(ProcessBoundaryTest, AnOutputThatAnotherRunIsWritingIsPermissionDenied) {
  struct Case {
    std::string held;
    CallSite site;
    bool result_written;
  };
  const Case cases[] = {{kResult, kSiteMailingListCreateResult, false},
                        {kReport, kSiteMailingListCreateReport, true}};
  for (const Case& c : cases) {
    TempDirectory dir;
    const Files files = With(With(NetFiles(2), kResult, "old"), kReport, "old report\r\n");
    WriteFiles(dir.path(), files);
    const std::string held_bytes = "what the first run has written so far\r\n";
    {
      std::string program = "NDR-0003";
      char* argv[] = {program.data(), nullptr};
      const auto first_run = MakeHostPlatform(1, argv);
      FileHandle handle = 0;
      ASSERT_EQ(testing::Create(*first_run, (dir.path() / c.held).string(), handle),
                ErrorCode::kNone);
      ASSERT_EQ(first_run->WriteAt(handle, 0, testing::Bytes(held_bytes)).code, ErrorCode::kNone);

      const ChildResult result = RunOn(dir.path());
      ExpectFatal(result, ErrorCode::kPermissionDenied, c.site, c.held);
#if !defined(_WIN32)  // Windows says it in its own words: a sharing violation
      EXPECT_EQ(result.standard_error,
                testing::DiagnosticLine("cannot create " + (dir.path() / c.held).string() +
                                        ": another run is writing it"));
#endif
      const Files left = With(files, c.held, held_bytes);
      EXPECT_EQ(Differences(c.result_written ? With(left, kResult, kResultCode) : left,
                            DirectoryFiles(dir.path())),
                "")
          << c.held;
    }
    // Closed, the file is free again.
    ExpectNormalEnd(RunOn(dir.path()), c.held + " released");
  }
}

// Two runs at once, each on its own net: whatever the timing, the list is one run's whole list,
// a run that met the other's lock says so, and at least one of them ran through.
TEST(ProcessBoundaryTest, TwoRunsAtOnceNeverTearTheList) {
  if (testing::RunningUnderWine()) {
    // Seen: about one run in five never returns from starting two children at once under Wine.
    // The lock itself is checked there by AnOutputThatAnotherRunIsWritingIsPermissionDenied.
    GTEST_SKIP() << "Wine now and then hangs starting two children at once";
  }
  const Files files = NetFiles(20000);
  const std::vector<std::string> arguments[2] = {{"2:250", "RCF"}, {"2:251", "RCF"}};
  std::string lists[2];
  for (int run = 0; run < 2; ++run) {
    TempDirectory alone;
    WriteFiles(alone.path(), files);
    ExpectNormalEnd(RunOn(alone.path(), arguments[run]), "alone");
    lists[run] = ReadFileBytes(alone.path() / kReport).value_or("");
  }
  ASSERT_NE(lists[0], lists[1]);

  const std::string refused[2] = {
      FatalReportText(ErrorCode::kPermissionDenied, kSiteMailingListCreateResult),
      FatalReportText(ErrorCode::kPermissionDenied, kSiteMailingListCreateReport)};
  // Unlocked, about one attempt in four tears the list. Three attempts in which one run met the
  // other's lock show that the runs overlapped: enough.
  int attempts_that_met_the_lock = 0;
  for (int attempt = 1; attempt <= 40 && attempts_that_met_the_lock < 3; ++attempt) {
    const std::string where = "attempt " + std::to_string(attempt);
    TempDirectory dir;
    WriteFiles(dir.path(), files);
    ChildResult results[2];
    std::latch start(2);
    const auto run = [&](int which) {
      start.arrive_and_wait();
      results[which] = RunOn(dir.path(), arguments[which]);
    };
    std::thread other(run, 1);
    run(0);
    other.join();

    bool ran_through[2] = {false, false};
    for (int run = 0; run < 2; ++run) {
      const ChildResult& result = results[run];
      ran_through[run] = result.exit_code == 0;
      if (ran_through[run]) {
        EXPECT_EQ(result.standard_output, "") << where;
      } else {
        EXPECT_EQ(result.exit_code, 255) << where;
        EXPECT_TRUE(result.standard_output == refused[0] || result.standard_output == refused[1])
            << where << ": " << result.standard_output;
        EXPECT_TRUE(testing::IsOneFatalLine(result.standard_error))
            << where << ": " << result.standard_error;
      }
    }
    EXPECT_TRUE(ran_through[0] || ran_through[1]) << where;
    if (!ran_through[0] || !ran_through[1]) ++attempts_that_met_the_lock;
    const std::string list = ReadFileBytes(dir.path() / kReport).value_or("");
    const bool whole = (list == lists[0] && ran_through[0]) || (list == lists[1] && ran_through[1]);
    EXPECT_TRUE(whole) << where << ": a list of " << list.size() << " bytes that is neither run's";
    EXPECT_EQ(ReadFileBytes(dir.path() / kResult), kResultCode) << where;
    if (!whole) break;  // one torn list says it all
  }
}

enum class LinkKind { kSymbolic, kHard };

// Empty when made, else why the host refused.
std::string MakeLink(LinkKind kind, const fs::path& target, const fs::path& link) {
  std::error_code error;
  if (kind == LinkKind::kSymbolic) {
    fs::create_symlink(target, link, error);
  } else {
    fs::create_hard_link(target, link, error);
  }
  return error ? error.message() : std::string();
}

TEST(ProcessBoundaryTest, AnOutputThatIsAnInputIsRefusedBeforeItIsEmptied) {
  struct Case {
    std::string output;
    std::string input;
    CallSite site;
  };
  // The result-code file is written before the net's files are opened, and after the
  // configuration has been closed again.
  const Case cases[] = {
      {kResult, kHomeNodes, kSiteMailingListCreateResult},
      {kResult, kHomeIndex, kSiteMailingListCreateResult},
      {kResult, kConfig, kSiteMailingListCreateResult},
      {kReport, kHomeNodes, kSiteMailingListCreateReport},
      {kReport, kHomeIndex, kSiteMailingListCreateReport},
      {kReport, kConfig, kSiteMailingListCreateReport},
  };
  for (const LinkKind kind : {LinkKind::kSymbolic, LinkKind::kHard}) {
    for (const Case& c : cases) {
      const std::string where = c.output + (kind == LinkKind::kSymbolic ? " -> " : " = ") + c.input;
      TempDirectory dir;
      const Files files = NetFiles(4);
      WriteFiles(dir.path(), files);
      // A relative symbolic link, as a user makes one inside the directory.
      const fs::path target =
          kind == LinkKind::kSymbolic ? fs::path(c.input) : dir.path() / c.input;
      const std::string refused = MakeLink(kind, target, dir.path() / c.output);
      if (!refused.empty()) {
        std::cout << "not tried, the host makes no such link: " << where << ": " << refused << "\n";
        continue;
      }
      const ChildResult result = RunOn(dir.path());
      ExpectFatal(result, ErrorCode::kPathFileAccessError, c.site, where);
      EXPECT_TRUE(result.standard_error.ends_with(
          ": it is the same file as " + (dir.path() / c.input).string() + ", which this run reads" +
          std::string(kHostText.line_end)))
          << where << ": " << result.standard_error;
      Files want = With(files, c.output, files.at(c.input));
      if (c.output == kReport) want = With(want, kResult, kResultCode);
      EXPECT_EQ(Differences(want, DirectoryFiles(dir.path())), "") << where;
    }
  }
}

// Links are refused only where they reach an input: outputs kept elsewhere still work.
TEST(ProcessBoundaryTest, AnOutputLinkedToAFileElsewhereIsWritten) {
  for (const LinkKind kind : {LinkKind::kSymbolic, LinkKind::kHard}) {
    const std::string where = kind == LinkKind::kSymbolic ? "symbolic links" : "hard links";
    TempDirectory dir;
    TempDirectory elsewhere;
    const Files files = NetFiles(2);
    WriteFiles(dir.path(), files);
    WriteFileBytes(elsewhere.path() / "result", "old result");
    WriteFileBytes(elsewhere.path() / "list", "old list\r\n");
    std::string refused = MakeLink(kind, elsewhere.path() / "result", dir.path() / kResult);
    if (refused.empty()) {
      refused = MakeLink(kind, elsewhere.path() / "list", dir.path() / kReport);
    }
    if (!refused.empty()) {
      std::cout << "not tried, the host makes no such link: " << where << ": " << refused << "\n";
      continue;
    }
    ExpectNormalEnd(RunOn(dir.path()), where);
    const std::string list =
        "NET 250 MAILING LIST\r\n"
        "Alpha,1 Main St,Springfield,IL,62701,217-555-0100\r\n"
        "Beta,2 Main St,Springfield,IL,62701,217-555-0100\r\n";
    EXPECT_EQ(ReadFileBytes(elsewhere.path() / "result"), kResultCode) << where;
    EXPECT_EQ(ReadFileBytes(elsewhere.path() / "list"), list) << where;
    EXPECT_EQ(Differences(With(With(files, kResult, kResultCode), kReport, list),
                          DirectoryFiles(dir.path())),
              "")
        << where;
  }
}

}  // namespace
}  // namespace ndr

// The built program, run as a child process on small data directories in temporary folders;
// whole output files are compared byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/data_dir.h"
#include "testing/diagnostic_line.h"
#include "testing/records.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

using testing::ChildRequest;
using testing::ChildResult;
using testing::DataDir;
using testing::DirectoryFiles;
using testing::IndexWithNodes;
using testing::NodeSpec;
using testing::ReadFileBytes;
using testing::Sysop;
using testing::SysopLine;
using testing::TempDirectory;
using testing::WriteFileBytes;
using Files = std::map<std::string, std::string>;

// Content of the result-code file after a normal end.
const std::string kResultCode = " 0 \r\n";

// Labels a failure with the arguments quoted, so blanks and empty arguments show.
std::string Show(const std::vector<std::string>& arguments) {
  std::string shown = "arguments:";
  for (const std::string& argument : arguments) shown += " '" + argument + "'";
  return shown;
}

// Each test gets its own temporary root holding a data directory and a work directory, so runs
// never see another test's files.
class EndToEndTest : public ::testing::Test {
 protected:
  // data_ and work_ are built from root_.path(); root_ is declared before them and so is
  // constructed first.
  EndToEndTest() : data_(root_.path() / "data"), work_(root_.path() / "work") {
    std::filesystem::create_directory(data_);
    std::filesystem::create_directory(work_);
  }

  void Put(const std::string& name, const std::string& bytes) {
    WriteFileBytes(data_ / name, bytes);
  }

  // Runs the program in the work directory with NODEDUES naming the data directory.
  ChildResult Run(const std::vector<std::string>& arguments) {
    return RunWithEnvironment({{"NODEDUES", data_.string()}}, arguments);
  }

  // The child runs with `environment` as given and with the work directory as its current
  // directory, so a run that does not use NODEDUES writes there.
  ChildResult RunWithEnvironment(const std::map<std::string, std::string>& environment,
                                 const std::vector<std::string>& arguments) {
    ChildRequest request;
    request.program = NDR_PROGRAM_PATH;
    request.arguments = arguments;
    request.environment = environment;
    request.working_directory = work_.string();
    return testing::RunChild(request);
  }

  // A normal end: exit code 0, nothing on standard output, `want_error` on standard error.
  static void ExpectNormalEnd(const ChildResult& result, const std::string& context,
                              const std::string& want_error = "") {
    EXPECT_EQ(result.exit_code, 0) << context;
    EXPECT_EQ(result.standard_output, "") << context;
    EXPECT_EQ(result.standard_error, want_error) << context;
  }

  // The data directory holds what it held before, the two outputs and the files in `created`.
  void ExpectDataFiles(Files before, const std::string& want_report, const Files& created,
                       const std::string& context) {
    // `before` is taken by value, so these additions leave the caller's map alone; the two outputs
    // replace any entries of the same names.
    before["NDR-0003.RCF"] = kResultCode;
    before["NDR-0003.TXT"] = want_report;
    before.insert(created.begin(), created.end());
    ExpectFiles(DirectoryFiles(data_), before, context);
  }

  // Compares file by file, so that a failure names the file instead of dumping every record.
  static void ExpectFiles(const Files& got, const Files& want, const std::string& context) {
    for (const auto& [name, bytes] : want) {
      const auto found = got.find(name);
      if (found == got.end()) {
        ADD_FAILURE() << context << ": " << name << " is missing";
      } else if (name == "NDR-0003.RCF" || name == "NDR-0003.TXT" || bytes.size() < 100) {
        EXPECT_EQ(found->second, bytes) << context << ": " << name;
      } else {
        EXPECT_TRUE(found->second == bytes) << context << ": " << name << " changed";
      }
    }
    // Any file the run left that is not expected, such as an upper-case twin, fails the test.
    for (const auto& [name, bytes] : got) {
      if (!want.contains(name)) ADD_FAILURE() << context << ": unexpected file " << name;
    }
  }

  TempDirectory root_;
  std::filesystem::path data_;
  std::filesystem::path work_;
};

TEST_F(EndToEndTest, IndexLengthDecidesWhichEntriesAreVisited) {
  struct Case {
    std::string name;
    std::string index;
    std::string want_report;
  };
  // Record 1 would be listed if an entry were made from a lone last byte.
  const Case cases[] = {
      {"empty index", "", ""},
      {"index of one byte", "\x01", ""},
      {"index of 20001 bytes", IndexWithNodes({{0, 1}, {9999, 2}}) + "\x01",
       SysopLine("Alpha") + SysopLine("Omega")},
  };
  // The data directory is reused across cases; `before` is read after writing, so the previous
  // case's outputs are in it and are then replaced by this run's expected ones.
  for (const Case& c : cases) {
    DataDir dir;
    dir.Home(2, 250).Net(2, 250).Record(Sysop("Alpha")).Record(Sysop("Omega")).IndexBytes(c.index);
    dir.WriteTo(data_);
    const Files before = DirectoryFiles(data_);
    const ChildResult result = Run({});
    ExpectNormalEnd(result, c.name);
    ExpectDataFiles(before, c.want_report, {}, c.name);
  }
}

TEST_F(EndToEndTest, EntriesAndRecordsGiveTheirLines) {
  // A record with commas, blanks at both ends, an empty city and zero-byte state and postal code;
  // the expected line shows the blanks trimmed, the commas kept as they are, the state's two zero
  // bytes kept and the zero-byte postal code empty.
  NodeSpec fields = Sysop("Smith, J.");
  fields.street = "  Flat 2, 3 Mill Lane  ";
  fields.city = "";
  fields.state = std::string(2, '\0');
  fields.postal_code = std::string(10, '\0');
  fields.phone = " 555-0100";

  struct Case {
    std::string name;
    std::vector<std::int16_t> entries;
    std::string want_report;
  };
  const Case cases[] = {
      {"empty entries are skipped", {0, 0, 1, 0}, SysopLine("Alpha")},
      {"Deleted 1 is live, -1 is not", {2, 3, 1}, SysopLine("Beta") + SysopLine("Alpha")},
      {"entry past the end of the node file",
       {1, 9},
       SysopLine("Alpha") + std::string(",,,\0\0,,\r\n", 9)},
      {"commas, blanks, empty and zero-byte fields",
       {4},
       std::string("Smith, J.,Flat 2, 3 Mill Lane,,\0\0,,555-0100\r\n", 45)},
      {"a record named twice is listed twice", {1, 1}, SysopLine("Alpha") + SysopLine("Alpha")},
  };
  for (const Case& c : cases) {
    DataDir dir;
    // Records 1 to 4 are Alpha, Beta with mark 1, Gamma with mark -1 and the odd fields; only the
    // entries differ from case to case.
    dir.Home(2, 250)
        .Net(2, 250)
        .Record(Sysop("Alpha"))
        .Record(Sysop("Beta", 1))
        .Record(Sysop("Gamma", -1))
        .Record(fields)
        .Entries(c.entries);
    dir.WriteTo(data_);
    const Files before = DirectoryFiles(data_);
    const ChildResult result = Run({});
    ExpectNormalEnd(result, c.name);
    ExpectDataFiles(before, c.want_report, {}, c.name);
  }
}

// The run happens in the constructor, so each test of this fixture starts from its own fresh run.
class NegativeEntryTest : public EndToEndTest {
 protected:
  NegativeEntryTest() {
    DataDir dir;
    // Entry 1 lists Alpha, entry -1 ends the run, and Beta is never reached.
    dir.Home(2, 250).Net(2, 250).Record(Sysop("Alpha")).Record(Sysop("Beta")).Entries({1, -1, 2});
    dir.WriteTo(data_);
    before_ = DirectoryFiles(data_);
    result_ = Run({"RCF"});
  }

  Files before_;
  ChildResult result_;
};

// The list is left out here because the next test checks it; every other file must be as before,
// plus the result code.
TEST_F(NegativeEntryTest, EndsWithBadRecordNumberAfterTheResultCode) {
  EXPECT_EQ(result_.standard_output,
            "\r\nBad record number in line No line number in module NDR-0003 at address "
            "4000:0060\r\n");
  EXPECT_EQ(result_.exit_code, 255);
  EXPECT_EQ(result_.standard_error,
            testing::DiagnosticLine("cannot read record -1 of " + (data_ / "N4F1A.NOD").string() +
                                    ": bad record number (entry 2 of N4F1A.IDX)"));
  Files after = DirectoryFiles(data_);
  after.erase("NDR-0003.TXT");
  before_["NDR-0003.RCF"] = kResultCode;
  ExpectFiles(after, before_, "negative entry");
}

TEST_F(NegativeEntryTest, ReportKeepsTheLinesWrittenBeforeTheFailure) {
  // The title and Alpha's line were written before the failure and stay in the list.
  EXPECT_EQ(ReadFileBytes(data_ / "NDR-0003.TXT"), "NET 250 MAILING LIST\r\n" + SysopLine("Alpha"));
}

// One argument that holds blanks, as the program reads it: Windows hands the command line over as
// typed, so the quotes that kept it one argument are part of it there.
#ifdef _WIN32
constexpr char kOneArgumentWithBlanksAsRead[] = "\"RCF 2:250/10\"";
#else
// Elsewhere the argument arrives without the quotes.
constexpr char kOneArgumentWithBlanksAsRead[] = "RCF 2:250/10";
#endif

TEST_F(EndToEndTest, CommandLineChoosesTheNetAndTheTitle) {
  // Home net 2:251; net 2:250 has files too. Each net's one record names its net.
  DataDir dir;
  // Home net 2:251, with net 2:250 present too, so each case shows which net the arguments chose.
  dir.Home(2, 251);
  dir.Net(2, 250).Node(0, Sysop("Net 250 host"));
  dir.Net(2, 251).Node(0, Sysop("Net 251 host"));
  const std::string net250 = SysopLine("Net 250 host");
  const std::string net251 = SysopLine("Net 251 host");
  const Files empty_net0 = {{"N0.IDX", ""}, {"N0.NOD", ""}};
  const Files empty_net_fa = {{"NFA.IDX", ""}, {"NFA.NOD", ""}};
  // The line that tells of a net's files created empty, with the address as it was read.
  const auto created_line = [&](const std::string& net, const std::string& read,
                                const std::string& stem) {
    return testing::DiagnosticLine("net " + net + " (read from \"" + read +
                                   "\") has no files; created " + stem + ".IDX and " + stem +
                                   ".NOD empty in " + data_.string());
  };
  struct Case {
    std::vector<std::string> arguments;
    std::string want_report;
    Files created;
    std::string want_error;
  };
  // Arguments that name no net, such as blanks or 10.1, keep the home net 2:251; n/a reads as 0:0,
  // which has no files, so they are created empty.
  const Case cases[] = {
      {{}, net251, {}, ""},
      {{"   "}, net251, {}, ""},
      {{"2:250/10"}, net250, {}, ""},
      {{"250/10"}, net250, {}, ""},
      {{"10.1"}, net251, {}, ""},
      {{"n/a"}, "", empty_net0, created_line("0:0", "N/A", "N0")},
      {{"RCF"}, "NET 251 MAILING LIST\r\n" + net251, {}, ""},
      {{"2:250/10", "RCF"}, "NET 250 MAILING LIST\r\n" + net250, {}, ""},
      // The text before the colon does not begin with a number: zone 0, net 250, stem FA.
      {{"rcf", "2:250/10"},
       "NET 250 MAILING LIST\r\n",
       empty_net_fa,
       created_line("0:250", "RCF 2:250/10", "NFA")},
      {{"RCF 2:250/10"},
       "NET 250 MAILING LIST\r\n",
       empty_net_fa,
       created_line("0:250", kOneArgumentWithBlanksAsRead, "NFA")},
      // 2:999 has no files yet (20999 is 5207 in hexadecimal).
      {{"2:999/1"},
       "",
       {{"N5207.IDX", ""}, {"N5207.NOD", ""}},
       created_line("2:999", "2:999/1", "N5207")},
      // A letter l for the digit 1 ends the net: 2:25, stem 4E39.
      {{"2:25l/0"},
       "",
       {{"N4E39.IDX", ""}, {"N4E39.NOD", ""}},
       created_line("2:25", "2:25L/0", "N4E39")},
  };
  // The data directory is rebuilt for each case, so files created by one case are not there in the
  // next.
  for (const Case& c : cases) {
    std::filesystem::remove_all(data_);
    std::filesystem::create_directory(data_);
    dir.WriteTo(data_);
    const Files before = DirectoryFiles(data_);
    const ChildResult result = Run(c.arguments);
    ExpectNormalEnd(result, Show(c.arguments), c.want_error);
    ExpectDataFiles(before, c.want_report, c.created, Show(c.arguments));
  }
}

// Every input is written with a lower-case name, and the result-code file already exists in lower
// case.
TEST_F(EndToEndTest, LowerCaseNamesAreUsedWithoutUpperCaseTwins) {
  DataDir dir;
  dir.Home(2, 250).Net(2, 250).Node(3, Sysop("Alpha"));
  Files want;
  for (const auto& [name, bytes] : dir.Files()) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Put(lower, bytes);
    want[lower] = bytes;
  }
  // The run must overwrite this lower-case file, not add an upper-case one; the list, absent
  // before, is created in upper case.
  Put("ndr-0003.rcf", "left by an earlier run\r\n");

  // The directory is named in capitals too: it is found the same way.
  const ChildResult result =
      RunWithEnvironment({{"NODEDUES", (root_.path() / "DATA").string()}}, {"RCF"});

  ExpectNormalEnd(result, "lower-case names");
  want["ndr-0003.rcf"] = kResultCode;
  want["NDR-0003.TXT"] = "NET 250 MAILING LIST\r\n" + SysopLine("Alpha");
  ExpectFiles(DirectoryFiles(data_), want, "lower-case names");
}

// The run stops at the configuration's directory and creates nothing: not the directory, and no
// file in the data or work directory.
TEST_F(EndToEndTest, MissingDataDirectoryIsPathNotFoundWithNothingWritten) {
  const ChildResult result =
      RunWithEnvironment({{"NODEDUES", (root_.path() / "missing").string()}}, {"RCF"});

  EXPECT_EQ(result.standard_output,
            "\r\nPath not found in line No line number in module NDR-0003 at address "
            "2000:0010\r\n");
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "missing"));
  EXPECT_EQ(DirectoryFiles(data_), Files{});
  EXPECT_EQ(DirectoryFiles(work_), Files{});
}

TEST_F(EndToEndTest, OutputsOfAnEarlierRunAreReplaced) {
  DataDir dir;
  dir.Home(2, 250).Net(2, 250).Node(1, Sysop("Alpha"));
  dir.WriteTo(data_);
  const Files before = DirectoryFiles(data_);
  // The earlier outputs are longer than the new ones, so any leftover tail would show.
  Put("NDR-0003.RCF", std::string(100, 'x'));
  Put("NDR-0003.TXT", std::string(70000, 'y') + "\r\n");

  const ChildResult result = Run({});

  ExpectNormalEnd(result, "earlier outputs");
  // The list holds just Alpha's line, since no RCF argument asks for the title.
  ExpectDataFiles(before, SysopLine("Alpha"), {}, "earlier outputs");
}

// NODEDUES alone names the data directory: unset, empty or a lower-case name mean the work
// directory, and backslashes in the value are read as separators, a trailing one included.
TEST_F(EndToEndTest, DataDirectoryComesFromNodeduesOnly) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> environment;
    bool in_work_directory;
  };
  const std::string root = root_.path().string();
  const Case cases[] = {
      {"NODEDUES unset", {}, true},
      {"NODEDUES empty", {{"NODEDUES", ""}}, true},
      {"lower-case name does not count", {{"nodedues", data_.string()}}, true},
      {"backslashes separate directories", {{"NODEDUES", root + "\\data"}}, false},
      {"trailing backslash kept", {{"NODEDUES", data_.string() + "\\"}}, false},
  };
  for (const Case& c : cases) {
    // `used` is where the case puts the net and expects the outputs; `unused` must stay empty.
    const std::filesystem::path used = c.in_work_directory ? work_ : data_;
    const std::filesystem::path unused = c.in_work_directory ? data_ : work_;
    // Both directories are cleared before each case, so the outputs of an earlier case cannot pass
    // for this one's.
    for (const auto& dir : {data_, work_}) {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directory(dir);
    }
    DataDir dir;
    dir.Home(2, 250).Net(2, 250).Node(1, Sysop("Alpha"));
    dir.WriteTo(used);

    const ChildResult result = RunWithEnvironment(c.environment, {});

    ExpectNormalEnd(result, c.name);
    EXPECT_EQ(ReadFileBytes(used / "NDR-0003.RCF"), kResultCode) << c.name;
    EXPECT_EQ(ReadFileBytes(used / "NDR-0003.TXT"), SysopLine("Alpha")) << c.name;
    EXPECT_EQ(DirectoryFiles(unused), Files{}) << c.name;
  }
}

}  // namespace
}  // namespace ndr

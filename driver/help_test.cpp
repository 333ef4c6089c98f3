// Help and version: which command lines ask for them, and the built program answering them
// without touching the data directory.
#include "driver/help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/records.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

using testing::ChildRequest;
using testing::ChildResult;
using testing::DirectoryFiles;
using testing::TempDirectory;
using testing::WriteFileBytes;

// The package-wide record naming 2:250 as the home net, then that net's own record.
std::string HomeConfig() {
  return testing::ConfigRecordBytes(0, 0, 2, 250) + testing::ConfigRecordBytes(2, 250);
}

// Each tail goes straight to InformationRequestOf, with no host or process involved.
TEST(InformationRequestOfTest, OnlyTheWholeTailCounts) {
  struct Case {
    std::string tail;
    InformationRequest want;
  };
  // The last case is three bytes, "-h" and a NUL; the NUL is not a blank, so the trimmed word is
  // not "-h".
  const Case cases[] = {
      {"--help", InformationRequest::kHelp},
      {"-h", InformationRequest::kHelp},
      {"-?", InformationRequest::kHelp},
      {"/?", InformationRequest::kHelp},
      {"--version", InformationRequest::kVersion},
      {"-V", InformationRequest::kVersion},
      // The Windows tail keeps the blank after the program's name; a typed line may end in one.
      {" /?", InformationRequest::kHelp},
      {"\t-V \t", InformationRequest::kVersion},
      // Everything else is an address, as it always was.
      {"", InformationRequest::kNone},
      {"   ", InformationRequest::kNone},
      {"--help RCF", InformationRequest::kNone},
      {"RCF --help", InformationRequest::kNone},
      {"-h -V", InformationRequest::kNone},
      {"--HELP", InformationRequest::kNone},
      {"-H", InformationRequest::kNone},
      {"-v", InformationRequest::kNone},
      {"/h", InformationRequest::kNone},
      {"\"/?\"", InformationRequest::kNone},
      {"--help=x", InformationRequest::kNone},
      {"--versions", InformationRequest::kNone},
      {"2:250/10", InformationRequest::kNone},
      {std::string("-h\0", 3), InformationRequest::kNone},
  };
  // The tail is printed with each failure, since several cases differ only in blanks.
  for (const Case& c : cases) {
    EXPECT_EQ(InformationRequestOf(c.tail), c.want) << "tail '" << c.tail << "'";
  }
}

// A host with a known name and "\n" line end makes the expected start and end exact.
TEST(VersionTextTest, NamesTheBuildsVersion) {
  const HostText host = {"ndr-0003", "\n", "the manual"};
  const std::string text = VersionText(host);
  EXPECT_TRUE(text.starts_with("ndr-0003 " NDR_PROJECT_VERSION)) << text;
  EXPECT_TRUE(text.ends_with("\n")) << text;
  // The only LF is the last byte, so the version and any revision fit on one line.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

TEST(UsageTextTest, UsesTheHostsLineEndsAndName) {
  const std::string dos = UsageText({"NDR-0003", "\r\n", "README.TXT"});
  EXPECT_TRUE(dos.starts_with("Usage: NDR-0003 [ADDRESS] [RCF]\r\n")) << dos;
  EXPECT_NE(dos.find("README.TXT"), std::string::npos);
  // at - 1 never goes below zero: the text starts with "Usage", so no LF is at byte 0.
  for (std::size_t at = dos.find('\n'); at != std::string::npos; at = dos.find('\n', at + 1)) {
    EXPECT_EQ(dos[at - 1], '\r') << "LF without CR at byte " << at;
  }
  const std::string unix_text = UsageText({"ndr-0003", "\n", "the manual"});
  // kUsage itself holds no CR, so a "\n" host must get none.
  EXPECT_EQ(unix_text.find('\r'), std::string::npos);
  // Lines fit an 80-column terminal without wrapping.
  std::size_t line_start = 0;
  // at - line_start is the line's length without its LF, checked against 79 characters.
  for (std::size_t at = unix_text.find('\n'); at != std::string::npos;
       at = unix_text.find('\n', line_start)) {
    EXPECT_LE(at - line_start, 79u) << unix_text.substr(line_start, at - line_start);
    line_start = at + 1;
  }
}

// data_ holds the package's files; work_ is the child's working directory, so any file created
// relative to it shows up there.
class HelpCommandLineTest : public ::testing::Test {
 protected:
  HelpCommandLineTest() : data_(root_.path() / "data"), work_(root_.path() / "work") {
    std::filesystem::create_directory(data_);
    std::filesystem::create_directory(work_);
  }

  // Starts the built program (NDR_PROGRAM_PATH) in work_ with these arguments and environment
  // entries and returns its result.
  ChildResult Run(const std::map<std::string, std::string>& environment,
                  const std::vector<std::string>& arguments) {
    ChildRequest request;
    request.program = NDR_PROGRAM_PATH;
    request.arguments = arguments;
    request.environment = environment;
    request.working_directory = work_.string();
    return testing::RunChild(request);
  }

  TempDirectory root_;
  std::filesystem::path data_;
  std::filesystem::path work_;
};

TEST_F(HelpCommandLineTest, AnswersAndTouchesNoFile) {
  struct Case {
    std::vector<std::string> arguments;
    std::string want_output;
  };
  // The expected texts come from kHostText, the same host text the program passes, so the output
  // must match byte for byte.
  const std::string usage = UsageText(kHostText);
  const std::string version = VersionText(kHostText);
  const Case cases[] = {
      {{"--help"}, usage}, {{"-h"}, usage},          {{"-?"}, usage},
      {{"/?"}, usage},     {{"--version"}, version}, {{"-V"}, version},
  };
  // A data directory the program would rewrite (its outputs) and extend (the net's files) on a
  // real run.
  WriteFileBytes(data_ / "NODEDUES.CFG", HomeConfig());
  // An earlier list whose bytes a real run would replace; it must survive each answer.
  WriteFileBytes(data_ / "NDR-0003.TXT", "an earlier list\r\n");
  // Taken once and compared after every run of every case.
  const auto before = DirectoryFiles(data_);
  for (const Case& c : cases) {
    const std::string shown = "argument " + c.arguments.front();
    // With NODEDUES unset the data directory would be the working directory, so work_ must stay
    // empty as well.
    for (const bool nodedues_set : {true, false}) {
      std::map<std::string, std::string> environment;
      if (nodedues_set) environment["NODEDUES"] = data_.string();
      const ChildResult result = Run(environment, c.arguments);
      EXPECT_EQ(result.exit_code, 0) << shown;
      EXPECT_EQ(result.standard_output, c.want_output) << shown;
      EXPECT_EQ(result.standard_error, "") << shown;
      EXPECT_EQ(DirectoryFiles(data_), before) << shown;
      EXPECT_TRUE(std::filesystem::is_empty(work_)) << shown << ", NODEDUES set " << nodedues_set;
    }
  }
}

TEST_F(HelpCommandLineTest, AWordBesideTheOptionMakesItAnAddress) {
  // "--HELP RCF" reads as no net at all: the home net, with the title line.
  WriteFileBytes(data_ / "NODEDUES.CFG", HomeConfig());
  // The two arguments make the tail "--help RCF"; InformationRequestOf sees one word with a blank
  // inside and returns kNone.
  const ChildResult result = Run({{"NODEDUES", data_.string()}}, {"--help", "RCF"});
  EXPECT_EQ(result.exit_code, 0);
  // A run that writes the list puts nothing on standard output.
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(testing::ReadFileBytes(data_ / "NDR-0003.RCF"), " 0 \r\n");
  // data_ holds no index or node file for net 250, so the list holds only the title line that RCF
  // adds.
  EXPECT_EQ(testing::ReadFileBytes(data_ / "NDR-0003.TXT"), "NET 250 MAILING LIST\r\n");
}

}  // namespace
}  // namespace ndr

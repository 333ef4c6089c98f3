// The Windows program takes NODEDUES, the command tail and every path in the OEM code page, the
// code page the DOS module saw. The names below hold letters whose bytes differ between code page
// 437 and the ANSI code page 1252, or that 1252 lacks: taken through CP_ACP they would give other
// bytes, '?' or another directory.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/win32_platform.h"
#include "testing/child_process.h"
#include "testing/diagnostic_line.h"
#include "testing/gtest/platform_calls.h"
#include "testing/records.h"
#include "testing/temp_directory.h"
// Last: <windows.h> makes CreateFile a macro, which would rename the platform's call.
#include <windows.h>
#undef CreateFile

#include "gtest/gtest.h"

namespace ndr {
namespace {

namespace fs = std::filesystem;

// U+00FC u with diaeresis (437: 81, 1252: FC), U+03A9 Omega (437: EA, not in 1252), U+2550 double
// horizontal line (437: CD, not in 1252; 1252's CD is I acute).
const std::wstring kWideName = L"Data \u00FC\u03A9\u2550";
const std::string kOemName = "Data \x81\xEA\xCD";
const std::string kUtf8Name = "Data \xC3\xBC\xCE\xA9\xE2\x95\x90";

// The tests know the bytes of code page 437 only, and need an ANSI code page that differs from
// it: Wine's prefix and a US Windows have 437 and 1252.
#define NDR_REQUIRE_CODE_PAGES_437_AND_1252()                                               \
  do {                                                                                      \
    if (GetOEMCP() != 437 || GetACP() != 1252) {                                            \
      GTEST_SKIP() << "needs OEM code page 437 and ANSI code page 1252; this host has OEM " \
                   << GetOEMCP() << " and ANSI " << GetACP();                               \
    }                                                                                       \
  } while (false)

TEST(Win32CodePageTest, TextFromWindowsComesInTheOemCodePage) {
  NDR_REQUIRE_CODE_PAGES_437_AND_1252();
  EXPECT_EQ(OemFromWide(kWideName), kOemName);
  EXPECT_EQ(WideFromOem(kOemName), kWideName);

  ASSERT_TRUE(SetEnvironmentVariableW(L"NDR_CODE_PAGE_TEST", (L"C:\\" + kWideName).c_str()));
  Win32Platform platform("");
  EXPECT_EQ(platform.Environment("NDR_CODE_PAGE_TEST"), "C:\\" + kOemName);
  SetEnvironmentVariableW(L"NDR_CODE_PAGE_TEST", nullptr);
}

TEST(Win32CodePageTest, PathsAreOemText) {
  NDR_REQUIRE_CODE_PAGES_437_AND_1252();
  testing::TempDirectory dir;
  fs::create_directory(dir.path() / kWideName);
  Win32Platform platform("");
  const std::string file = dir.Dos() + kOemName + "\\" + kOemName + ".TXT";
  FileHandle handle = 0;
  ASSERT_EQ(testing::Create(platform, file, handle), ErrorCode::kNone);
  EXPECT_EQ(platform.Close(handle).code, ErrorCode::kNone);
  EXPECT_TRUE(fs::exists(dir.path() / kWideName / (kWideName + L".TXT")));
  ASSERT_EQ(testing::Open(platform, file, handle), ErrorCode::kNone);
  EXPECT_EQ(platform.Close(handle).code, ErrorCode::kNone);
  EXPECT_EQ(testing::DirectoryFiles(dir.path() / kWideName).size(), 1u);
}

TEST(Win32CodePageTest, TheProgramFindsADataDirectoryNamedInTheOemCodePage) {
  NDR_REQUIRE_CODE_PAGES_437_AND_1252();
  testing::TempDirectory root;
  const fs::path data = root.path() / kWideName;
  fs::create_directory(data);
  testing::WriteFileBytes(data / "NODEDUES.CFG", testing::ConfigRecordBytes(0, 0, 2, 250) +
                                                     testing::ConfigRecordBytes(2, 250));

  testing::ChildRequest request;
  request.program = NDR_PROGRAM_PATH;
  request.arguments = {"RCF"};
  // The child gets its environment as UTF-16; the test spells it in UTF-8.
  request.environment = {{"NODEDUES", root.path().string() + "\\" + kUtf8Name}};
  request.working_directory = root.path().string();
  const testing::ChildResult result = testing::RunChild(request);

  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(testing::ReadFileBytes(data / "NDR-0003.RCF"), " 0 \r\n");
  EXPECT_EQ(testing::ReadFileBytes(data / "NDR-0003.TXT"), "NET 250 MAILING LIST\r\n");
  EXPECT_TRUE(fs::exists(data / "N4F1A.IDX"));
  // Nothing went to a directory of another name beside it, nor to the working directory.
  EXPECT_EQ(testing::DirectoryFiles(root.path()).size(), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
}

// Best fit would give a look-alike that the code page has: A with macron as A, full-width dots
// and backslash as "..\". What the code page lacks is no character of a path.
TEST(Win32CodePageTest, LookAlikesAreNotTheCharactersTheyResemble) {
  NDR_REQUIRE_CODE_PAGES_437_AND_1252();
  struct Case {
    std::wstring text;
    std::string want;                      // OemFromWide
    std::optional<char32_t> want_missing;  // FirstCharacterNotInOem
  } cases[] = {
      {L"C:\\DATA\\NET", "C:\\DATA\\NET", std::nullopt},
      {L"C:\\Who?", "C:\\Who?", std::nullopt},  // a question mark of its own is no loss
      {kWideName, kOemName, std::nullopt},
      {L"Z:\\tmp\\x\\\u0100pfel", "Z:\\tmp\\x\\?pfel", 0x0100},
      {L"\uFF0E\uFF0E\uFF3Cdata", "???data", 0xFF0E},
      {L"net \u00C4\u2126", "net \x8E?", 0x2126},  // Ohm sign: 437 has only the Omega letter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OemFromWide(c.text), c.want) << c.want;
    EXPECT_EQ(FirstCharacterNotInOem(c.text), c.want_missing) << c.want;
  }
  // One character in two UTF-16 units.
  EXPECT_EQ(FirstCharacterNotInOem(L"smile \U0001F600"), 0x1F600);
  // Nor is a look-alike of a variable's name that name.
  EXPECT_EQ(LookUpEnvironmentBlock(L"\uFF2EODEDUES=C:\\LOOK\0\0", "NODEDUES"), std::nullopt);
}

// NODEDUES that the code page cannot hold names no directory the DOS module could reach: the run
// ends at once, names the variable and the character, and creates nothing, neither in the
// look-alike's directory nor anywhere else.
TEST(Win32CodePageTest, ANodeduesValueTheCodePageCannotHoldIsPathNotFound) {
  NDR_REQUIRE_CODE_PAGES_437_AND_1252();
  struct Case {
    std::string name;
    std::string value;  // UTF-8; relative ones from root\work
    std::string character;
  } cases[] = {
      {"A with macron", "@\\\xC4\x80pfel", "U+0100"},
      {"full-width dots and backslash",
       "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\xBC"
       "Apfel",
       "U+FF0E"},
  };
  for (const Case& c : cases) {
    testing::TempDirectory root;
    const std::string config =
        testing::ConfigRecordBytes(0, 0, 2, 250) + testing::ConfigRecordBytes(2, 250);
    fs::create_directory(root.path() / "Apfel");
    fs::create_directory(root.path() / "work");
    testing::WriteFileBytes(root.path() / "Apfel" / "NODEDUES.CFG", config);
    std::string value = c.value;
    if (value.starts_with("@")) value = root.path().string() + value.substr(1);

    testing::ChildRequest request;
    request.program = NDR_PROGRAM_PATH;
    request.environment = {{"NODEDUES", value}};
    request.working_directory = (root.path() / "work").string();
    const testing::ChildResult result = testing::RunChild(request);

    EXPECT_EQ(result.exit_code, 255) << c.name;
    EXPECT_EQ(result.standard_output,
              "\r\nPath not found in line No line number in module NDR-0003 at address "
              "1000:0020\r\n")
        << c.name;
    EXPECT_EQ(result.standard_error,
              testing::DiagnosticLine("cannot take the data directory from NODEDUES: its value "
                                      "holds " +
                                      c.character + ", which code page 437 cannot hold"))
        << c.name;
    EXPECT_EQ(root.Names("Apfel"), (std::set<std::string>{"NODEDUES.CFG"})) << c.name;
    EXPECT_TRUE(testing::ReadFileBytes(root.path() / "Apfel" / "NODEDUES.CFG") == config) << c.name;
    EXPECT_EQ(root.Names(), (std::set<std::string>{"Apfel", "work"})) << c.name;
    EXPECT_TRUE(root.Names("work").empty()) << c.name;
  }
}

// A command line holds what Windows holds; what the code page lacks becomes '?', as the system's
// own conversion gives it, never a look-alike: full-width letters are not the word RCF.
TEST(Win32CodePageTest, CommandLineCharactersTheCodePageLacksAreQuestionMarks) {
  NDR_REQUIRE_CODE_PAGES_437_AND_1252();
  testing::TempDirectory data;
  testing::WriteFileBytes(data.path() / "NODEDUES.CFG", testing::ConfigRecordBytes(0, 0, 2, 250) +
                                                            testing::ConfigRecordBytes(2, 250));
  testing::ChildRequest request;
  request.program = NDR_PROGRAM_PATH;
  request.arguments = {"\xEF\xBC\xB2\xEF\xBC\xA3\xEF\xBC\xA6"};  // full-width RCF
  request.environment = {{"NODEDUES", data.path().string()}};
  request.working_directory = data.path().string();
  const testing::ChildResult result = testing::RunChild(request);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(testing::ReadFileBytes(data.path() / "NDR-0003.TXT"), "");  // no title line
}

}  // namespace
}  // namespace ndr

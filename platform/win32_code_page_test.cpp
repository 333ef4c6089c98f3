// The Windows program takes NODEDUES, the command tail and every path in the OEM code page, the
// code page the DOS module saw. The names below hold letters whose bytes differ between code page
// 437 and the ANSI code page 1252, or that 1252 lacks: taken through CP_ACP they would give other
// bytes, '?' or another directory.
#include <filesystem>
#include <map>
#include <string>

#include "platform/win32_platform.h"
#include "testing/child_process.h"
#include "testing/gtest/platform_calls.h"
#include "testing/records.h"
#include "testing/temp_directory.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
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

}  // namespace
}  // namespace ndr

// Paths past MAX_PATH (260 characters): the file calls get the \\?\ form of the full path, and
// the program's manifest declares it long-path aware. Wine has no such limit, so a deep data
// directory works there either way; the forms and the manifest are checked directly.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/win32_platform.h"
#include "testing/child_process.h"
#include "testing/records.h"
#include "testing/temp_directory.h"
// Last: <windows.h> makes CreateFile a macro, which would rename the platform's call.
#include <windows.h>
#undef CreateFile

#include "gtest/gtest.h"

namespace ndr {
namespace {

namespace fs = std::filesystem;

std::wstring CurrentDirectory() {
  std::wstring directory(GetCurrentDirectoryW(0, nullptr), L'\0');
  directory.resize(GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data()));
  return directory;
}

TEST(Win32LongPathTest, FileCallsGetTheFullPathBehindTheVerbatimPrefix) {
  const std::wstring here = CurrentDirectory();
  const std::wstring here_slash = here.ends_with(L'\\') ? here : here + L'\\';
  struct Case {
    std::wstring path;
    std::wstring want;
  } cases[] = {
      {L"C:\\DATA\\NODEDUES.CFG", L"\\\\?\\C:\\DATA\\NODEDUES.CFG"},
      {L"C:\\NET\\..\\DATA\\.\\N4F1A.NOD", L"\\\\?\\C:\\DATA\\N4F1A.NOD"},
      {L"C:/DATA/NDR-0003.TXT", L"\\\\?\\C:\\DATA\\NDR-0003.TXT"},
      {L"NDR-0003.RCF", L"\\\\?\\" + here_slash + L"NDR-0003.RCF"},
      {L"\\\\server\\share\\DATA\\N4F1A.IDX", L"\\\\?\\UNC\\server\\share\\DATA\\N4F1A.IDX"},
      {L"\\\\?\\C:\\DATA\\N4F1A.IDX", L"\\\\?\\C:\\DATA\\N4F1A.IDX"},  // already verbatim
      {L"\\\\.\\NUL", L"\\\\.\\NUL"},                                  // a device
      {L"NUL", L"NUL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostCallPath(c.path), c.want) << OemFromWide(c.path);
  }
  // Past MAX_PATH as well.
  const std::wstring deep = L"C:\\" + std::wstring(150, L'd') + L"\\" + std::wstring(150, L'e');
  EXPECT_EQ(HostCallPath(deep), L"\\\\?\\" + deep);
}

// Where the system's long-path setting is on, the manifest alone lifts the limit for every call
// (the system's own dialogs and the C runtime's included).
TEST(Win32LongPathTest, TheProgramDeclaresItselfLongPathAware) {
  const std::wstring program = fs::path(NDR_PROGRAM_PATH).wstring();
  const HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << "Win32 error " << GetLastError();
  std::string manifest;
  if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const HGLOBAL loaded = LoadResource(module, found);
    const char* bytes =
        loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (bytes != nullptr) manifest.assign(bytes, SizeofResource(module, found));
  }
  FreeLibrary(module);
  ASSERT_FALSE(manifest.empty()) << "no application manifest";
  EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("http://schemas.microsoft.com/SMI/2016/WindowsSettings"),
            std::string::npos)
      << manifest;
}

// A data directory 300 characters deep, as a synchronised or network folder reaches: the run
// works there, and its lines name the folder as the user wrote it, without the \\?\ prefix.
TEST(Win32LongPathTest, ADataDirectoryOf300CharactersWorks) {
  testing::TempDirectory root;
  fs::path data = root.path();
  for (char part = 'a'; data.native().size() < 300; ++part) data /= std::string(60, part);
  ASSERT_GT(data.native().size(), 300u);
  // Made through the verbatim form, so that the test works where the limit holds.
  const fs::path verbatim = L"\\\\?\\" + data.native();
  fs::create_directories(verbatim);
  testing::WriteFileBytes(verbatim / "NODEDUES.CFG", testing::ConfigRecordBytes(0, 0, 2, 250) +
                                                         testing::ConfigRecordBytes(2, 250));

  testing::ChildRequest request;
  request.program = NDR_PROGRAM_PATH;
  request.arguments = {"RCF"};
  request.environment = {{"NODEDUES", data.string()}};
  request.working_directory = root.path().string();
  testing::ChildResult result = testing::RunChild(request);
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(testing::ReadFileBytes(verbatim / "NDR-0003.TXT"), "NET 250 MAILING LIST\r\n");
  EXPECT_EQ(testing::ReadFileBytes(verbatim / "NDR-0003.RCF"), " 0 \r\n");
  EXPECT_TRUE(fs::exists(verbatim / "N4F1A.IDX"));

  // A folder that is missing below it: the line names it as written.
  request.environment = {{"NODEDUES", (data / "MISSING").string()}};
  result = testing::RunChild(request);
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_NE(result.standard_error.find(OemFromWide((data / "MISSING").native())), std::string::npos)
      << result.standard_error;
  EXPECT_EQ(result.standard_error.find("\\\\?\\"), std::string::npos) << result.standard_error;

  std::error_code ignored;
  fs::remove_all(L"\\\\?\\" + root.path().native(), ignored);
}

}  // namespace
}  // namespace ndr

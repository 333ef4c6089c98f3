// What only the Windows platform shows, on real temporary directories; the contract every host
// keeps is tested in host_platform_test.cpp. Another program's share modes and locks are
// played by a second handle of this process: Windows checks them per handle.
#include "platform/win32_platform.h"

#include "platform/host_platform.h"
#include "testing/gtest/platform_calls.h"
#include "testing/temp_directory.h"
// Last: <windows.h> makes CreateFile a macro, which would rename the platform's call.
#include <windows.h>
#undef CreateFile

#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ndr {
namespace {

namespace fs = std::filesystem;

// Hidden and read-only files made by the tests must lose those attributes before removal.
class TempDir : public testing::TempDirectory {
 public:
  ~TempDir() {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(path(), ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
};

// A handle of "another program" on a file, with the share mode it grants others.
class OtherHandle {
 public:
  OtherHandle(const fs::path& file, DWORD access, DWORD share)
      : handle_(CreateFileW(file.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherHandle() {
    if (open()) CloseHandle(handle_);
  }
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;

  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

using testing::Bytes;
using testing::ReadAll;

// CREATE_ALWAYS would refuse a hidden file; the program's file is emptied in place all the same.
TEST(Win32FileTest, CreateFileReplacesAHiddenFileInPlace) {
  TempDir dir;
  dir.Write("NDR-0003.TXT", "old contents that are longer");
  SetFileAttributesW((dir.path() / "NDR-0003.TXT").c_str(), FILE_ATTRIBUTE_HIDDEN);
  Win32Platform platform("");
  FileHandle handle = 0;
  ASSERT_EQ(testing::Create(platform, dir.Dos() + "NDR-0003.TXT", handle), ErrorCode::kNone);
  ASSERT_EQ(platform.WriteAt(handle, 0, Bytes("new")).code, ErrorCode::kNone);
  ASSERT_EQ(platform.Close(handle).code, ErrorCode::kNone);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"NDR-0003.TXT"}));
  EXPECT_EQ(dir.Read("NDR-0003.TXT"), "new");
}

// What another program may do to a file we hold: read and write it, not delete it.
TEST(Win32FileTest, OurOpenFilesAreSharedForReadingAndWriting) {
  TempDir dir;
  dir.Write("n4f1a.nod", "records");
  Win32Platform platform("");
  FileHandle handle = 0;
  ASSERT_EQ(testing::Open(platform, dir.Dos() + "N4F1A.NOD", handle), ErrorCode::kNone);
  const fs::path file = dir.path() / "n4f1a.nod";
  EXPECT_TRUE(
      OtherHandle(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).open());
  EXPECT_FALSE(OtherHandle(file, GENERIC_READ, FILE_SHARE_READ).open());
  EXPECT_FALSE(DeleteFileW(file.c_str()));
}

TEST(Win32FileTest, AFileHeldOrLockedByAnotherProgramIsRefused) {
  constexpr DWORD kAll = 0xFFFFFFFFu;
  struct Case {
    std::string name;
    DWORD share;
    std::function<bool(HANDLE)> lock;  // empty: no lock
    ErrorCode want;
  } cases[] = {
      {"shared for reading only", FILE_SHARE_READ, nullptr, ErrorCode::kPermissionDenied},
      {"not shared at all", 0, nullptr, ErrorCode::kPermissionDenied},
      {"shared for reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
       ErrorCode::kNone},
      {"exclusive lock on one record", FILE_SHARE_READ | FILE_SHARE_WRITE,
       [](HANDLE h) {
         OVERLAPPED at{};
         at.Offset = 2;
         return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 3, 0, &at) !=
                0;
       },
       ErrorCode::kPermissionDenied},
      {"shared lock on the whole file", FILE_SHARE_READ | FILE_SHARE_WRITE,
       [](HANDLE h) {
         OVERLAPPED at{};
         return LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY, 0, kAll, kAll, &at) != 0;
       },
       ErrorCode::kNone},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("n4f1a.nod", "records");
    {
      OtherHandle other(dir.path() / "n4f1a.nod", GENERIC_READ | GENERIC_WRITE, c.share);
      ASSERT_TRUE(other.open()) << c.name;
      if (c.lock) {
        ASSERT_TRUE(c.lock(other.get())) << c.name;
      }
      Win32Platform platform("");
      FileHandle handle = 0;
      EXPECT_EQ(testing::Open(platform, dir.Dos() + "N4F1A.NOD", handle), c.want) << c.name;
      if (c.want != ErrorCode::kNone) {
        EXPECT_EQ(testing::Create(platform, dir.Dos() + "N4F1A.NOD", handle), c.want) << c.name;
      }
    }
    EXPECT_EQ(dir.Read("n4f1a.nod"), "records") << c.name;
  }
}

TEST(Win32FileTest, ARefusedWriteFallsBackToReadingOnly) {
  TempDir dir;
  dir.Write("ro.nod", "records");
  SetFileAttributesW((dir.path() / "ro.nod").c_str(), FILE_ATTRIBUTE_READONLY);
  if (OtherHandle(dir.path() / "ro.nod", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE)
          .open()) {
    // Wine run by root: the host lets root write whatever the attribute says.
    GTEST_SKIP() << "this host does not enforce the read-only attribute";
  }
  Win32Platform platform("");
  FileHandle handle = 0;
  ASSERT_EQ(testing::Open(platform, dir.Dos() + "RO.NOD", handle), ErrorCode::kNone);
  EXPECT_EQ(ReadAll(platform, handle), "records");
  EXPECT_EQ(platform.WriteAt(handle, 0, Bytes("x")).code, ErrorCode::kPathFileAccessError);
  EXPECT_EQ(testing::Create(platform, dir.Dos() + "RO.NOD", handle),
            ErrorCode::kPathFileAccessError);
  platform.CloseAll();
  EXPECT_EQ(dir.Read("ro.nod"), "records");
}

TEST(Win32FileTest, AFullDeviceGivesDiskFull) {
  // Wine shows the host's root as drive Z:; Windows itself has no full device to write to.
  const std::string full = "Z:\\dev\\full";
  if (!OtherHandle(L"Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).open()) {
    GTEST_SKIP() << "no full device on this host";
  }
  Win32Platform platform("");
  FileHandle handle = 0;
  ASSERT_EQ(testing::Create(platform, full, handle), ErrorCode::kNone);
  EXPECT_EQ(platform.WriteAt(handle, 0, Bytes("x")).code, ErrorCode::kDiskFull);
}

TEST(Win32FileTest, HostErrorsMapToTheModulesErrors) {
  // The errors no test here can bring about on purpose.
  struct Case {
    DWORD win32_error;
    ErrorCode want;
  } cases[] = {
      {ERROR_SUCCESS, ErrorCode::kNone},
      {ERROR_TOO_MANY_OPEN_FILES, ErrorCode::kTooManyFiles},
      {ERROR_DISK_FULL, ErrorCode::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, ErrorCode::kDiskFull},
      {ERROR_SHARING_VIOLATION, ErrorCode::kPermissionDenied},
      {ERROR_LOCK_VIOLATION, ErrorCode::kPermissionDenied},
      {ERROR_WRITE_PROTECT, ErrorCode::kPathFileAccessError},
      {ERROR_INVALID_DRIVE, ErrorCode::kPathNotFound},
      {ERROR_BAD_NETPATH, ErrorCode::kPathNotFound},
      {ERROR_NOT_READY, ErrorCode::kDeviceIoError},
      {ERROR_GEN_FAILURE, ErrorCode::kDeviceIoError},
      {ERROR_CRC, ErrorCode::kDeviceIoError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorFromWin32Error(c.win32_error), c.want) << c.win32_error;
  }
}

TEST(Win32EnvironmentTest, NamesMatchExactlyThoughWindowsIgnoresCase) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"Ndr_Win32_Mixed", L" C:\\DATA =x "));
  ASSERT_TRUE(SetEnvironmentVariableW(L"NDR_WIN32_EMPTY", L""));
  Win32Platform platform("");
  struct Case {
    std::string name;
    std::optional<std::string> want;
  } cases[] = {
      {"Ndr_Win32_Mixed", " C:\\DATA =x "},
      {"NDR_WIN32_MIXED", std::nullopt},  // GetEnvironmentVariable would find this one
      {"ndr_win32_mixed", std::nullopt},
      {"NDR_WIN32_EMPTY", ""},
      {"Ndr_Win32", std::nullopt},  // a prefix of a name is no match
  };
  for (const Case& c : cases) EXPECT_EQ(platform.Environment(c.name), c.want) << c.name;
  SetEnvironmentVariableW(L"Ndr_Win32_Mixed", nullptr);
  SetEnvironmentVariableW(L"NDR_WIN32_EMPTY", nullptr);
}

TEST(Win32EnvironmentTest, TheFirstMatchingEntryOfTheBlockCounts) {
  // Drive entries begin with '='; the block ends with an empty entry.
  const wchar_t block[] =
      L"=C:=C:\\WORK\0nodedues=lower\0NODEDUES=C:\\FIRST\0"
      L"NODEDUES=C:\\SECOND\0\0";
  EXPECT_EQ(LookUpEnvironmentBlock(block, "NODEDUES"), L"C:\\FIRST");
  EXPECT_EQ(LookUpEnvironmentBlock(block, "=C:"), L"C:\\WORK");
  EXPECT_EQ(LookUpEnvironmentBlock(block, "PATH"), std::nullopt);
  EXPECT_EQ(LookUpEnvironmentBlock(nullptr, "PATH"), std::nullopt);
}

TEST(Win32EnvironmentTest, OemTextRoundTrips) {
  // Box drawing and accented letters of code page 437, as a DOS data path might hold them.
  const std::string bytes = "C:\\\x81\x82\xC9\xCD\xBB\\";
  EXPECT_EQ(OemFromWide(WideFromOem(bytes)), bytes);
}

TEST(Win32CommandTailTest, TheTailIsWhatFollowsTheProgramsName) {
  struct Case {
    std::wstring command_line;
    std::wstring want;
  } cases[] = {
      {L"NDR-0003", L""},
      {L"NDR-0003.EXE 2:250/10", L" 2:250/10"},
      {L"NDR-0003  2:250/10 RCF ", L"  2:250/10 RCF "},
      {L"NDR-0003\trcf", L"\trcf"},
      {L"\"C:\\Program Files\\NDR\\NDR-0003.EXE\" 250/10", L" 250/10"},
      {L"C:\\\"Program Files\"\\NDR\\NDR-0003.EXE RCF", L" RCF"},
      {L"NDR-0003 \"a b\"", L" \"a b\""},  // quotes in the tail are kept
      {L"NDR-0003 250/10\rjunk", L" 250/10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandTailFromCommandLine(c.command_line), c.want) << OemFromWide(c.command_line);
  }
}

// The null device is no console, though the C runtime's _isatty says it is a character device.
TEST(Win32ConsoleTest, TheNullDeviceIsNoConsole) {
  HANDLE null_device =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(null_device, INVALID_HANDLE_VALUE);
  const HANDLE saved_input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE saved_output = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, null_device);
  SetStdHandle(STD_OUTPUT_HANDLE, null_device);
  Win32Platform platform("");
  const bool console =
      platform.terminal().InputIsTerminal() || platform.terminal().OutputIsTerminal();
  platform.terminal().WaitForKeyPress();  // returns at once: there is no key to wait for
  SetStdHandle(STD_INPUT_HANDLE, saved_input);
  SetStdHandle(STD_OUTPUT_HANDLE, saved_output);
  CloseHandle(null_device);
  EXPECT_FALSE(console);
}

// A standard handle that is no handle of this process (its value was closed, or never ours):
// Windows gives such a value to the next file opened, and the report must not go into that file.
TEST(Win32ConsoleTest, AStandardOutputThatIsNoHandleOfOursTakesNoFileOfTheRun) {
  TempDir dir;
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE stale = CreateFileW((dir.path() / "gone").c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(stale, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_OUTPUT_HANDLE, stale);
  CloseHandle(stale);
  std::string program = "NDR-0003";
  char* argv[] = {program.data(), nullptr};
  const auto platform = MakeHostPlatform(1, argv);
  FileHandle handle = 0;
  const ErrorCode created = testing::Create(*platform, dir.Dos() + "NDR-0003.TXT", handle);
  platform->WriteStandardOutput("report");
  platform->CloseAll();
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  ASSERT_EQ(created, ErrorCode::kNone);
  EXPECT_EQ(dir.Read("NDR-0003.TXT"), "");
}

}  // namespace
}  // namespace ndr

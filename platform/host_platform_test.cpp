// The file contract every host's platform keeps, run against the platform this build makes, on
// real temporary directories. What only one host can show lives in its own test file.
#include "platform/host_platform.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "testing/gtest/platform_calls.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

namespace fs = std::filesystem;

using ::ndr::testing::ReadFileBytes;
using ::ndr::testing::TempDirectory;

std::unique_ptr<Platform> HostPlatform() {
  std::string program = "NDR-0003";
  char* argv[] = {program.data(), nullptr};
  return MakeHostPlatform(1, argv);
}

using testing::Bytes;
using testing::ReadAll;

TEST(HostPathTest, NamesMatchWithoutRegardToCase) {
  TempDirectory dir;
  dir.Write("nodedues.cfg", "config");
  dir.Write("data/n4f1a.nod", "nodes");
  struct Case {
    std::string dos_path;
    std::string want_content;
  } cases[] = {
      {dir.Dos() + "NODEDUES.CFG", "config"},
      {dir.Dos() + "DATA\\N4F1A.NOD", "nodes"},
      {dir.Dos() + "DaTa\\n4F1a.Nod", "nodes"},
      {dir.Dos() + "DATA\\\\N4F1A.NOD", "nodes"},      // an empty component
      {dir.Dos() + "\\DATA\\\\\\N4F1A.NOD", "nodes"},  // several empty components
      {dir.path().string() + "/data/N4F1A.NOD", "nodes"},
  };
  for (const Case& c : cases) {
    const auto platform = HostPlatform();
    FileHandle handle = 0;
    ASSERT_EQ(platform->OpenRecordFile(c.dos_path, handle), ErrorCode::kNone) << c.dos_path;
    EXPECT_EQ(ReadAll(*platform, handle), c.want_content) << c.dos_path;
  }
  // Nothing was created beside the files that were found.
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"nodedues.cfg", "data"}));
  EXPECT_EQ(dir.Names("data"), (std::set<std::string>{"n4f1a.nod"}));
}

TEST(HostPathTest, RelativePathsStartInTheCurrentDirectory) {
  TempDirectory dir;
  dir.Write("nodedues.cfg", "config");
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  std::string content;
  ErrorCode code = ErrorCode::kNone;
  {
    // Closed before the directory is left: Windows cannot remove a directory a file holds.
    const auto platform = HostPlatform();
    FileHandle handle = 0;
    code = platform->OpenRecordFile("NODEDUES.CFG", handle);
    if (code == ErrorCode::kNone) content = ReadAll(*platform, handle);
  }
  fs::current_path(before);
  EXPECT_EQ(code, ErrorCode::kNone);
  EXPECT_EQ(content, "config");
}

TEST(HostFileTest, NewFilesGetTheProgramsSpelling) {
  TempDirectory dir;
  const auto platform = HostPlatform();
  FileHandle handle = 0;
  ASSERT_EQ(platform->OpenRecordFile(dir.Dos() + "N4F1A.IDX", handle), ErrorCode::kNone);
  ASSERT_EQ(platform->CreateFile(dir.Dos() + "NDR-0003.RCF", handle), ErrorCode::kNone);
  platform->CloseAll();
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"N4F1A.IDX", "NDR-0003.RCF"}));
  EXPECT_EQ(fs::file_size(dir.path() / "N4F1A.IDX"), 0u);
}

TEST(HostFileTest, CreateFileReplacesADifferentlyCasedFileInPlace) {
  TempDirectory dir;
  dir.Write("ndr-0003.txt", "old contents that are longer");
  const auto platform = HostPlatform();
  FileHandle handle = 0;
  ASSERT_EQ(platform->CreateFile(dir.Dos() + "NDR-0003.TXT", handle), ErrorCode::kNone);
  ASSERT_EQ(platform->WriteAt(handle, 0, Bytes("new")), ErrorCode::kNone);
  ASSERT_EQ(platform->Close(handle), ErrorCode::kNone);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"ndr-0003.txt"}));
  EXPECT_EQ(ReadFileBytes(dir.path() / "ndr-0003.txt"), "new");
}

TEST(HostFileTest, PathErrors) {
  TempDirectory dir;
  dir.Write("file", "x");
  fs::create_directories(dir.path() / "sub");
  struct Case {
    std::string name;
    ErrorCode want;
  } cases[] = {
      {"MISSING\\NODEDUES.CFG", ErrorCode::kPathNotFound},
      {"FILE\\NODEDUES.CFG", ErrorCode::kPathNotFound},  // a file where a directory should be
      {"SUB", ErrorCode::kPathFileAccessError},
      {"SUB\\", ErrorCode::kPathFileAccessError},
  };
  for (const Case& c : cases) {
    const auto platform = HostPlatform();
    FileHandle handle = 0;
    EXPECT_EQ(platform->OpenRecordFile(dir.Dos() + c.name, handle), c.want) << "open " << c.name;
    EXPECT_EQ(platform->CreateFile(dir.Dos() + c.name, handle), c.want) << "create " << c.name;
  }
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"file", "sub"}));
}

TEST(HostFileTest, ReadAtStopsAtTheEndOfTheFile) {
  TempDirectory dir;
  dir.Write("f", "0123456789");
  const auto platform = HostPlatform();
  FileHandle handle = 0;
  ASSERT_EQ(platform->OpenRecordFile(dir.Dos() + "F", handle), ErrorCode::kNone);
  struct Case {
    std::int64_t offset_bytes;
    std::string want;
  } cases[] = {{0, "0123456789"}, {4, "456789"}, {10, ""}, {5000, ""}, {std::int64_t{1} << 33, ""}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> buffer(16, 0xEE);
    std::size_t got = 99;
    ASSERT_EQ(platform->ReadAt(handle, c.offset_bytes, buffer, got), ErrorCode::kNone)
        << c.offset_bytes;
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got)),
              c.want)
        << c.offset_bytes;
  }
}

TEST(HostFileTest, WriteAtGrowsTheFile) {
  TempDirectory dir;
  const auto platform = HostPlatform();
  FileHandle handle = 0;
  ASSERT_EQ(platform->OpenRecordFile(dir.Dos() + "N.NOD", handle), ErrorCode::kNone);
  ASSERT_EQ(platform->WriteAt(handle, 5000, Bytes("abc")), ErrorCode::kNone);
  std::int64_t length = 0;
  ASSERT_EQ(platform->FileLength(handle, length), ErrorCode::kNone);
  EXPECT_EQ(length, 5003);
  std::array<std::uint8_t, 5> buffer{};
  std::size_t got = 0;
  ASSERT_EQ(platform->ReadAt(handle, 4998, buffer, got), ErrorCode::kNone);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 5>{0, 0, 'a', 'b', 'c'}));
}

TEST(HostFileTest, HandlesAreCheckedAndCloseAllClosesEveryFile) {
  TempDirectory dir;
  const auto platform = HostPlatform();
  FileHandle first = 0;
  FileHandle second = 0;
  ASSERT_EQ(platform->OpenRecordFile(dir.Dos() + "A", first), ErrorCode::kNone);
  ASSERT_EQ(platform->OpenRecordFile(dir.Dos() + "B", second), ErrorCode::kNone);
  EXPECT_NE(first, second);
  ASSERT_EQ(platform->Close(first), ErrorCode::kNone);
  EXPECT_EQ(platform->Close(first), ErrorCode::kIllegalFunctionCall);
  platform->CloseAll();
  std::int64_t length = 0;
  EXPECT_EQ(platform->FileLength(second, length), ErrorCode::kIllegalFunctionCall);
  // Nothing of ours holds the files any more: they can be deleted (Windows refuses while a
  // handle is open).
  EXPECT_TRUE(fs::remove(dir.path() / "A"));
  EXPECT_TRUE(fs::remove(dir.path() / "B"));
}

}  // namespace
}  // namespace ndr

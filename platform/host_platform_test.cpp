// The file contract every host's platform keeps, run against the platform this build makes on
// real temporary directories, and against the in-memory fake on its own disk: a fake that
// answered otherwise would let a fault pass every in-memory test. What only one host can show
// lives in its own test file.
#include "platform/host_platform.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "gtest/gtest.h"
#include "testing/fake_platform.h"
#include "testing/gtest/platform_calls.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

namespace fs = std::filesystem;

using testing::Bytes;
using testing::ReadAll;

// A directory that a test fills and inspects from outside, as another program would, and the
// platforms made over it.
class ContractDirectory {
 public:
  virtual ~ContractDirectory() = default;
  // A fresh platform, as a new run of the program would get.
  virtual std::unique_ptr<Platform> MakePlatform() = 0;
  // The directory as a DOS path prefix, ending in a backslash.
  virtual std::string Dos() const = 0;
  // The directory with `relative` below it, written with forward slashes.
  virtual std::string Slashed(const std::string& relative) const = 0;
  // Writes a file below the directory, making the directories on its way.
  virtual void Write(const std::string& relative, const std::string& bytes) = 0;
  virtual void MakeDirectory(const std::string& relative) = 0;
  virtual std::optional<std::string> Read(const std::string& relative) const = 0;
  // Every name directly inside a directory below this one, files and directories alike.
  virtual std::set<std::string> Names(const std::string& relative = ".") const = 0;
  // Deletes a file; false when that is refused or there is none.
  virtual bool Remove(const std::string& relative) = 0;
  // Platforms made while inside start in this directory.
  virtual void Enter() = 0;
  virtual void Leave() = 0;
};

class HostDirectory : public ContractDirectory {
 public:
  std::unique_ptr<Platform> MakePlatform() override {
    std::string program = "NDR-0003";
    char* argv[] = {program.data(), nullptr};
    return MakeHostPlatform(1, argv);
  }
  std::string Dos() const override { return dir_.Dos(); }
  std::string Slashed(const std::string& relative) const override {
    return dir_.path().string() + "/" + relative;
  }
  void Write(const std::string& relative, const std::string& bytes) override {
    dir_.Write(relative, bytes);
  }
  void MakeDirectory(const std::string& relative) override {
    fs::create_directories(dir_.path() / relative);
  }
  std::optional<std::string> Read(const std::string& relative) const override {
    return testing::ReadFileBytes(dir_.path() / relative);
  }
  std::set<std::string> Names(const std::string& relative) const override {
    return dir_.Names(relative);
  }
  bool Remove(const std::string& relative) override {
    std::error_code refused;
    return fs::remove(dir_.path() / relative, refused);
  }
  void Enter() override {
    before_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void Leave() override { fs::current_path(before_); }

 private:
  testing::TempDirectory dir_;
  fs::path before_;
};

class FakeDirectory : public ContractDirectory {
 public:
  FakeDirectory() { outside_.AddDirectory(kRoot); }
  std::unique_ptr<Platform> MakePlatform() override {
    auto platform = std::make_unique<testing::FakePlatform>(outside_.disk());
    if (inside_) platform->current_directory = kRoot;
    return platform;
  }
  std::string Dos() const override { return std::string(kRoot) + "\\"; }
  std::string Slashed(const std::string& relative) const override {
    std::string path = std::string(kRoot) + "/" + relative;
    for (char& c : path) c = c == '\\' ? '/' : c;
    return path;
  }
  void Write(const std::string& relative, const std::string& bytes) override {
    outside_.AddFile(Dos() + relative, bytes);
  }
  void MakeDirectory(const std::string& relative) override {
    outside_.AddDirectory(Dos() + relative);
  }
  std::optional<std::string> Read(const std::string& relative) const override {
    return outside_.FileBytes(Dos() + relative);
  }
  std::set<std::string> Names(const std::string& relative) const override {
    return outside_.Names(relative == "." ? std::string(kRoot) : Dos() + relative);
  }
  bool Remove(const std::string& relative) override {
    return outside_.RemoveFile(Dos() + relative);
  }
  void Enter() override { inside_ = true; }
  void Leave() override { inside_ = false; }

 private:
  static constexpr char kRoot[] = "C:\\Temp\\ndr-test";
  testing::FakePlatform outside_;  // the disk seen from outside the program
  bool inside_ = false;
};

using DirectoryMaker = std::function<std::unique_ptr<ContractDirectory>()>;

struct Host {
  const char* name;
  DirectoryMaker make;
};

void PrintTo(const Host& host, std::ostream* out) { *out << host.name; }

class ContractTest : public ::testing::TestWithParam<Host> {
 protected:
  ContractTest() : dir_(GetParam().make()) {}
  std::unique_ptr<Platform> HostPlatform() { return dir_->MakePlatform(); }
  std::unique_ptr<ContractDirectory> dir_;
};

class HostPathTest : public ContractTest {};
class HostFileTest : public ContractTest {};

const Host kHosts[] = {
    {"Host", [] { return std::make_unique<HostDirectory>(); }},
    {"Fake", [] { return std::make_unique<FakeDirectory>(); }},
};
std::string HostName(const ::testing::TestParamInfo<Host>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Platforms, HostPathTest, ::testing::ValuesIn(kHosts), HostName);
INSTANTIATE_TEST_SUITE_P(Platforms, HostFileTest, ::testing::ValuesIn(kHosts), HostName);

TEST_P(HostPathTest, NamesMatchWithoutRegardToCase) {
  ContractDirectory& dir = *dir_;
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
      {dir.Slashed("data/N4F1A.NOD"), "nodes"},
  };
  for (const Case& c : cases) {
    const auto platform = HostPlatform();
    FileHandle handle = 0;
    ASSERT_EQ(testing::Open(*platform, c.dos_path, handle), ErrorCode::kNone) << c.dos_path;
    EXPECT_EQ(ReadAll(*platform, handle), c.want_content) << c.dos_path;
  }
  // Nothing was created beside the files that were found.
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"nodedues.cfg", "data"}));
  EXPECT_EQ(dir.Names("data"), (std::set<std::string>{"n4f1a.nod"}));
}

TEST_P(HostPathTest, RelativePathsStartInTheCurrentDirectory) {
  ContractDirectory& dir = *dir_;
  dir.Write("nodedues.cfg", "config");
  dir.Enter();
  std::string content;
  ErrorCode code = ErrorCode::kNone;
  {
    // Closed before the directory is left: Windows cannot remove a directory a file holds.
    const auto platform = HostPlatform();
    FileHandle handle = 0;
    code = testing::Open(*platform, "NODEDUES.CFG", handle);
    if (code == ErrorCode::kNone) content = ReadAll(*platform, handle);
  }
  dir.Leave();
  EXPECT_EQ(code, ErrorCode::kNone);
  EXPECT_EQ(content, "config");
}

TEST_P(HostFileTest, NewFilesGetTheProgramsSpelling) {
  ContractDirectory& dir = *dir_;
  const auto platform = HostPlatform();
  FileHandle handle = 0;
  ASSERT_EQ(testing::Open(*platform, dir.Dos() + "N4F1A.IDX", handle), ErrorCode::kNone);
  ASSERT_EQ(testing::Create(*platform, dir.Dos() + "NDR-0003.RCF", handle), ErrorCode::kNone);
  platform->CloseAll();
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"N4F1A.IDX", "NDR-0003.RCF"}));
  EXPECT_EQ(dir.Read("N4F1A.IDX"), "");
}

TEST_P(HostFileTest, CreateFileReplacesADifferentlyCasedFileInPlace) {
  ContractDirectory& dir = *dir_;
  dir.Write("ndr-0003.txt", "old contents that are longer");
  const auto platform = HostPlatform();
  FileHandle handle = 0;
  ASSERT_EQ(testing::Create(*platform, dir.Dos() + "NDR-0003.TXT", handle), ErrorCode::kNone);
  ASSERT_EQ(platform->WriteAt(handle, 0, Bytes("new")).code, ErrorCode::kNone);
  ASSERT_EQ(platform->Close(handle).code, ErrorCode::kNone);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"ndr-0003.txt"}));
  EXPECT_EQ(dir.Read("ndr-0003.txt"), "new");
}

// Whatever the file held before, once closed it holds exactly what was written since it was
// created, closed one by one or all at once as the fatal path does; its length says the same
// while it is open.
TEST_P(HostFileTest, CreateFileLeavesOnlyWhatIsWrittenSince) {
  struct Case {
    const char* name;
    std::string old_bytes;
    std::string new_bytes;
  };
  const Case cases[] = {
      {"longer before", std::string(70000, 'o'), "new list\r\n"},
      {"shorter before", "old", std::string(9000, 'n')},
      {"as long before", std::string(4096, 'o'), std::string(4096, 'n')},
      {"empty before", "", "new"},
      {"nothing written", "old list", ""},
  };
  for (const bool close_all : {false, true}) {
    for (const Case& c : cases) {
      ContractDirectory& dir = *dir_;
      dir.Write("NDR-0003.TXT", c.old_bytes);
      const auto platform = HostPlatform();
      FileHandle handle = 0;
      ASSERT_EQ(testing::Create(*platform, dir.Dos() + "NDR-0003.TXT", handle), ErrorCode::kNone)
          << c.name;
      // In two writes, the second behind the first, as the output buffer writes.
      const std::size_t half = c.new_bytes.size() / 2;
      ASSERT_EQ(platform->WriteAt(handle, 0, Bytes(c.new_bytes.substr(0, half))).code,
                ErrorCode::kNone);
      ASSERT_EQ(
          platform
              ->WriteAt(handle, static_cast<std::int64_t>(half), Bytes(c.new_bytes.substr(half)))
              .code,
          ErrorCode::kNone);
      std::int64_t length = -1;
      ASSERT_EQ(platform->FileLength(handle, length).code, ErrorCode::kNone);
      EXPECT_EQ(length, static_cast<std::int64_t>(c.new_bytes.size())) << c.name;
      if (close_all) {
        platform->CloseAll();
      } else {
        ASSERT_EQ(platform->Close(handle).code, ErrorCode::kNone);
      }
      EXPECT_EQ(dir.Read("NDR-0003.TXT"), c.new_bytes) << c.name << (close_all ? ", all" : "");
    }
  }
}

TEST_P(HostFileTest, PathErrors) {
  ContractDirectory& dir = *dir_;
  dir.Write("file", "x");
  dir.MakeDirectory("sub");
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
    EXPECT_EQ(testing::Open(*platform, dir.Dos() + c.name, handle), c.want) << "open " << c.name;
    EXPECT_EQ(testing::Create(*platform, dir.Dos() + c.name, handle), c.want)
        << "create " << c.name;
  }
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"file", "sub"}));
}

// A file opened for reading only: made empty when missing, never written through; its stamp
// stays while it is only read and moves when another program writes it.
TEST_P(HostFileTest, ReadingOpensAndStamps) {
  ContractDirectory& dir = *dir_;
  dir.Write("N.NOD", "records");
  const auto platform = HostPlatform();
  OpenedFile missing;
  ASSERT_TRUE(platform->OpenRecordFile(dir.Dos() + "N.IDX", FileAccess::kRead, missing).ok());
  EXPECT_TRUE(missing.created);
  EXPECT_EQ(dir.Read("N.IDX"), "");

  OpenedFile opened;
  ASSERT_TRUE(platform->OpenRecordFile(dir.Dos() + "N.NOD", FileAccess::kRead, opened).ok());
  EXPECT_FALSE(opened.created);
  EXPECT_TRUE(opened.stamp.known);
  EXPECT_EQ(opened.stamp.length_bytes, 7);
  EXPECT_EQ(ReadAll(*platform, opened.handle), "records");
  EXPECT_EQ(platform->WriteAt(opened.handle, 0, Bytes("x")).code, ErrorCode::kPathFileAccessError);
  FileStamp now;
  ASSERT_TRUE(platform->StampOf(opened.handle, now).ok());
  EXPECT_EQ(now, opened.stamp) << "read only, yet the stamp moved";

  dir.Write("N.NOD", "records, and more");
  ASSERT_TRUE(platform->StampOf(opened.handle, now).ok());
  EXPECT_NE(now, opened.stamp) << "written by another program, yet the stamp stayed";
  platform->CloseAll();
  EXPECT_EQ(dir.Read("N.NOD"), "records, and more");
}

TEST_P(HostFileTest, ReadAtStopsAtTheEndOfTheFile) {
  ContractDirectory& dir = *dir_;
  dir.Write("f", "0123456789");
  const auto platform = HostPlatform();
  FileHandle handle = 0;
  ASSERT_EQ(testing::Open(*platform, dir.Dos() + "F", handle), ErrorCode::kNone);
  struct Case {
    std::int64_t offset_bytes;
    std::string want;
  } cases[] = {{0, "0123456789"}, {4, "456789"}, {10, ""}, {5000, ""}, {std::int64_t{1} << 33, ""}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> buffer(16, 0xEE);
    std::size_t got = 99;
    ASSERT_EQ(platform->ReadAt(handle, c.offset_bytes, buffer, got).code, ErrorCode::kNone)
        << c.offset_bytes;
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got)),
              c.want)
        << c.offset_bytes;
  }
}

TEST_P(HostFileTest, WriteAtGrowsTheFile) {
  ContractDirectory& dir = *dir_;
  const auto platform = HostPlatform();
  FileHandle handle = 0;
  ASSERT_EQ(testing::Open(*platform, dir.Dos() + "N.NOD", handle), ErrorCode::kNone);
  ASSERT_EQ(platform->WriteAt(handle, 5000, Bytes("abc")).code, ErrorCode::kNone);
  std::int64_t length = 0;
  ASSERT_EQ(platform->FileLength(handle, length).code, ErrorCode::kNone);
  EXPECT_EQ(length, 5003);
  std::array<std::uint8_t, 5> buffer{};
  std::size_t got = 0;
  ASSERT_EQ(platform->ReadAt(handle, 4998, buffer, got).code, ErrorCode::kNone);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 5>{0, 0, 'a', 'b', 'c'}));
}

TEST_P(HostFileTest, HandlesAreCheckedAndCloseAllClosesEveryFile) {
  ContractDirectory& dir = *dir_;
  const auto platform = HostPlatform();
  FileHandle first = 0;
  FileHandle second = 0;
  ASSERT_EQ(testing::Open(*platform, dir.Dos() + "A", first), ErrorCode::kNone);
  ASSERT_EQ(testing::Open(*platform, dir.Dos() + "B", second), ErrorCode::kNone);
  EXPECT_NE(first, second);
  ASSERT_EQ(platform->Close(first).code, ErrorCode::kNone);
  EXPECT_EQ(platform->Close(first).code, ErrorCode::kIllegalFunctionCall);
  platform->CloseAll();
  std::int64_t length = 0;
  EXPECT_EQ(platform->FileLength(second, length).code, ErrorCode::kIllegalFunctionCall);
  // Nothing of ours holds the files any more: they can be deleted (Windows refuses while a
  // handle is open).
  EXPECT_TRUE(dir.Remove("A"));
  EXPECT_TRUE(dir.Remove("B"));
}

// A handle that was closed, or never opened, and an offset before the file are the caller's
// fault, not the device's: the hosts answer Illegal function call and leave the file alone.
TEST_P(HostFileTest, BadHandlesAndNegativeOffsetsAreIllegalFunctionCalls) {
  ContractDirectory& dir = *dir_;
  dir.Write("N.NOD", "records");
  const auto platform = HostPlatform();
  FileHandle open = 0;
  FileHandle closed = 0;
  ASSERT_EQ(testing::Open(*platform, dir.Dos() + "N.NOD", open), ErrorCode::kNone);
  ASSERT_EQ(testing::Open(*platform, dir.Dos() + "C.NOD", closed), ErrorCode::kNone);
  ASSERT_EQ(platform->Close(closed).code, ErrorCode::kNone);
  struct Case {
    const char* name;
    FileHandle handle;
    std::int64_t offset_bytes;
  };
  const Case cases[] = {
      {"a closed handle", closed, 0},  {"handle 0", 0, 0},
      {"a negative handle", -1, 0},    {"a handle never opened", open + 1000, 0},
      {"a negative offset", open, -1},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 4> buffer{};
    std::size_t got = 99;
    EXPECT_EQ(platform->ReadAt(c.handle, c.offset_bytes, buffer, got).code,
              ErrorCode::kIllegalFunctionCall)
        << c.name;
    EXPECT_EQ(got, 0u) << c.name;
    EXPECT_EQ(platform->WriteAt(c.handle, c.offset_bytes, Bytes("x")).code,
              ErrorCode::kIllegalFunctionCall)
        << c.name;
    if (c.offset_bytes == 0) {
      std::int64_t length = 0;
      EXPECT_EQ(platform->FileLength(c.handle, length).code, ErrorCode::kIllegalFunctionCall)
          << c.name;
      EXPECT_EQ(platform->Close(c.handle).code, ErrorCode::kIllegalFunctionCall) << c.name;
    }
  }
  EXPECT_EQ(ReadAll(*platform, open), "records");
  platform->CloseAll();
  EXPECT_EQ(dir.Read("N.NOD"), "records");
  EXPECT_EQ(dir.Read("C.NOD"), "");
}

// The real host's platform, for the cases that need real locks and links: one per run.
std::unique_ptr<Platform> RealHostPlatform() {
  std::string program = "NDR-0003";
  char* argv[] = {program.data(), nullptr};
  return MakeHostPlatform(1, argv);
}

// A file being written is held against every other run (each run has a platform of its own).
TEST(HostRunTest, AFileBeingWrittenIsRefusedToAnotherRunUntilItIsClosed) {
  testing::TempDirectory dir;
  dir.Write("NDR-0003.TXT", "old");
  const std::string path = dir.Dos() + "NDR-0003.TXT";
  const auto first = RealHostPlatform();
  FileHandle writing = 0;
  ASSERT_EQ(testing::Create(*first, path, writing), ErrorCode::kNone);
  ASSERT_EQ(first->WriteAt(writing, 0, Bytes("first run")).code, ErrorCode::kNone);
  const auto second = RealHostPlatform();
  FileHandle handle = 0;
  EXPECT_EQ(testing::Create(*second, path, handle), ErrorCode::kPermissionDenied);
  EXPECT_EQ(testing::ReadFileBytes(dir.path() / "NDR-0003.TXT"), "first run");
  // Nor may it be opened as a record file, which is opened for writing when it can be.
  EXPECT_EQ(testing::Open(*second, path, handle), ErrorCode::kPermissionDenied);
  ASSERT_EQ(first->Close(writing).code, ErrorCode::kNone);
  const auto third = RealHostPlatform();
  EXPECT_EQ(testing::Create(*third, path, handle), ErrorCode::kNone);
  third->CloseAll();
  EXPECT_EQ(testing::ReadFileBytes(dir.path() / "NDR-0003.TXT"), "");
}

// Empty when made, else why the host refused.
std::string MakeLink(bool symbolic, const fs::path& target, const fs::path& link) {
  std::error_code error;
  if (symbolic) {
    fs::create_symlink(target, link, error);
  } else {
    fs::create_hard_link(target, link, error);
  }
  return error ? error.message() : std::string();
}

TEST(HostRunTest, CreateFileRefusesAnInputUnderAnyName) {
  struct Case {
    std::string name;
    bool symbolic;
    // What the run did with the input before the output is created: nothing, or opened it and
    // maybe closed it again.
    bool open;
    bool close;
  };
  const Case cases[] = {
      {"open, through a hard link", false, true, false},
      {"opened and closed, through a symbolic link", true, true, true},
      {"not opened yet", false, false, false},
      {"not opened yet, through a symbolic link", true, false, false},
  };
  for (const Case& c : cases) {
    testing::TempDirectory dir;
    dir.Write("n4f1a.nod", "records");
    const std::string refused =
        MakeLink(c.symbolic, dir.path() / "n4f1a.nod", dir.path() / "NDR-0003.TXT");
    if (!refused.empty()) {
      std::cout << "not tried, the host makes no such link: " << c.name << ": " << refused << "\n";
      continue;
    }
    const auto platform = RealHostPlatform();
    const std::string input = dir.Dos() + "N4F1A.NOD";
    FileHandle handle = 0;
    if (c.open) {
      ASSERT_EQ(testing::Open(*platform, input, handle), ErrorCode::kNone) << c.name;
    }
    if (c.close) {
      ASSERT_EQ(platform->Close(handle).code, ErrorCode::kNone) << c.name;
    }
    const Status status =
        platform->CreateFile(dir.Dos() + "NDR-0003.TXT", std::vector<std::string>{input}, handle);
    EXPECT_EQ(status.code, ErrorCode::kPathFileAccessError) << c.name;
    EXPECT_NE(status.reason.find("it is the same file as"), std::string::npos) << status.reason;
    platform->CloseAll();
    EXPECT_EQ(testing::ReadFileBytes(dir.path() / "n4f1a.nod"), "records") << c.name;
  }
}

TEST(HostRunTest, MissingInputsAreCreatedByNothingAndRefuseNothing) {
  testing::TempDirectory dir;
  dir.Write("other.txt", "old");
  const auto platform = RealHostPlatform();
  const std::vector<std::string> inputs = {dir.Dos() + "N4F1A.NOD",
                                           dir.Dos() + "MISSING\\N4F1A.IDX"};
  FileHandle handle = 0;
  ASSERT_EQ(testing::Create(*platform, dir.Dos() + "OTHER.TXT", handle, inputs), ErrorCode::kNone);
  ASSERT_EQ(platform->Close(handle).code, ErrorCode::kNone);
  platform->CloseAll();
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"other.txt"}));
  EXPECT_EQ(testing::ReadFileBytes(dir.path() / "other.txt"), "");
}

}  // namespace
}  // namespace ndr

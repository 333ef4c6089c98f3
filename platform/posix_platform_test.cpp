// What only the POSIX platform shows, on real temporary directories; lock, limit and privilege
// cases in forked children. The contract every host keeps is tested in host_platform_test.cpp.
#include "platform/posix_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/host_platform.h"
#include "testing/gtest/platform_calls.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

namespace fs = std::filesystem;

using TempDir = testing::TempDirectory;

using testing::Bytes;
using testing::ReadAll;

// Runs `body` in a forked child and gives its exit status, -1 when it died otherwise. The child
// never returns into the test framework.
int RunInChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PosixPathTest, SeveralCaseMatchesTakeTheExactNameElseTheFirstInByteOrder) {
  TempDir dir;
  // Several sets, so that the order in which the directory lists its names cannot pick every
  // winner by chance.
  for (const char* name : {"abc", "aBc", "ABC", "abC", "Abc"}) dir.Write(name, name);
  for (const char* name : {"sub", "SUB", "suB"}) dir.Write(std::string(name) + "/x", name);
  for (const char* name : {"nodedues.cfg", "NODEDUES.CFG", "Nodedues.cfg", "nodeDUES.cfg"}) {
    dir.Write(name, name);
  }
  struct Case {
    std::string name;
    std::string want_content;
  } cases[] = {
      {"abc", "abc"},
      {"Abc", "Abc"},
      {"aBC", "ABC"},
      {"sub\\X", "sub"},
      {"Sub\\X", "SUB"},
      {"sUB\\x", "SUB"},
      {"NodeDues.Cfg", "NODEDUES.CFG"},
  };
  for (const Case& c : cases) {
    PosixPlatform platform("");
    FileHandle handle = 0;
    ASSERT_EQ(testing::Open(platform, dir.Dos() + c.name, handle), ErrorCode::kNone) << c.name;
    EXPECT_EQ(ReadAll(platform, handle), c.want_content) << c.name;
  }
}

TEST(PosixPathTest, DriveLettersAreOrdinaryNames) {
  TempDir dir;
  dir.Write("c:/data/x", "drive");
  std::string host_path;
  ASSERT_TRUE(HostPathFor(dir.Dos() + "C:\\DATA\\X", host_path).ok());
  EXPECT_EQ(host_path, dir.path().string() + "/c:/data/x");
}

TEST(PosixFileTest, AFullDeviceGivesDiskFull) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  PosixPlatform platform("");
  FileHandle handle = 0;
  ASSERT_EQ(testing::Create(platform, "\\dev\\full", handle), ErrorCode::kNone);
  EXPECT_EQ(platform.WriteAt(handle, 0, Bytes("x")).code, ErrorCode::kDiskFull);
}

TEST(PosixFileTest, AShortWriteKeepsWhatFitAndGivesDiskFull) {
  TempDir dir;
  const std::string path = dir.Dos() + "NDR-0003.TXT";
  const int status = RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 101;
    PosixPlatform platform("");
    FileHandle handle = 0;
    if (testing::Create(platform, path, handle) != ErrorCode::kNone) return 102;
    return static_cast<int>(platform.WriteAt(handle, 0, Bytes(std::string(300, 'x'))).code);
  });
  EXPECT_EQ(status, static_cast<int>(ErrorCode::kDiskFull));
  EXPECT_EQ(fs::file_size(dir.path() / "NDR-0003.TXT"), 100u);
}

// A list written over an old one is emptied when it is created: a reader while the run writes,
// and anyone after a run that was killed before its close, finds what this run wrote and nothing
// else (no byte of the old list, no zeros in its place), on disk and on tmpfs alike.
TEST(PosixFileTest, AnOldListIsEmptiedWhenTheNewOneIsCreated) {
  TempDir disk;
  std::vector<fs::path> directories = {disk.path()};
  std::error_code ignored;
  if (fs::is_directory("/dev/shm", ignored) && access("/dev/shm", W_OK) == 0) {
    directories.push_back("/dev/shm");
  }
  const std::string old_list(70000, 'O');
  for (const fs::path& directory : directories) {
    const fs::path file = directory / ("ndr-test-list-" + std::to_string(getpid()));
    const std::string dos = file.string();
    testing::WriteFileBytes(file, old_list);
    // Killed: the child ends without closing anything, right after its first write.
    const int status = RunInChild([&] {
      PosixPlatform platform("");
      FileHandle handle = 0;
      if (testing::Create(platform, dos, handle) != ErrorCode::kNone) return 101;
      if (platform.WriteAt(handle, 0, Bytes("NEW\r\n")).code != ErrorCode::kNone) return 102;
      if (testing::ReadFileBytes(file) != "NEW\r\n") return 103;
      _exit(0);
    });
    EXPECT_EQ(status, 0) << directory;
    EXPECT_EQ(testing::ReadFileBytes(file), "NEW\r\n") << directory;
    fs::remove(file, ignored);
  }
}

TEST(PosixFileTest, NoFreeHandleGivesTooManyFiles) {
  TempDir dir;
  const std::string path = dir.Dos() + "NODEDUES.CFG";
  const int status = RunInChild([&] {
    const rlimit limit{32, 32};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 101;
    PosixPlatform platform("");
    // UBSan checks the object of a call once per type and needs a free descriptor to do it: the
    // first call comes before the handles run out.
    platform.CloseAll();
    FileHandle handle = 0;
    ErrorCode code = ErrorCode::kNone;
    for (int i = 0; i < 100 && code == ErrorCode::kNone; ++i) {
      code = testing::Open(platform, path, handle);
    }
    platform.CloseAll();
    if (testing::Open(platform, path, handle) != ErrorCode::kNone) return 102;
    return static_cast<int>(code);
  });
  EXPECT_EQ(status, static_cast<int>(ErrorCode::kTooManyFiles));
}

// A child takes `lock` on the file and holds it until the parent has tried its opens.
class LockHolder {
 public:
  LockHolder(const fs::path& file, const std::function<bool(int)>& lock) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready_[0]);
      close(release_[1]);
      const int fd = open(file.c_str(), O_RDWR);
      const char ok = (fd >= 0 && lock(fd)) ? 'y' : 'n';
      if (write(ready_[1], &ok, 1) != 1) _exit(1);
      char ignored = 0;
      while (read(release_[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ready_[1]);
    close(release_[0]);
    char ok = 'n';
    locked_ = read(ready_[0], &ok, 1) == 1 && ok == 'y';
    close(ready_[0]);
  }
  ~LockHolder() {
    close(release_[1]);
    waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool locked() const { return locked_; }

 private:
  int ready_[2];
  int release_[2];
  pid_t pid_ = -1;
  bool locked_ = false;
};

bool FcntlLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return fcntl(fd, F_SETLK, &lock) == 0;
}

TEST(PosixFileTest, AFileLockedByAnotherProgramIsRefused) {
  struct Case {
    std::string name;
    std::function<bool(int)> lock;
    ErrorCode want;
    ErrorCode want_create;  // the create takes a write lock of its own before it empties the file
  } cases[] = {
      {"fcntl write lock", [](int fd) { return FcntlLock(fd, F_WRLCK); },
       ErrorCode::kPermissionDenied, ErrorCode::kPermissionDenied},
      {"fcntl read lock", [](int fd) { return FcntlLock(fd, F_RDLCK); }, ErrorCode::kNone,
       ErrorCode::kPermissionDenied},
      {"exclusive flock", [](int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; },
       ErrorCode::kPermissionDenied, ErrorCode::kPermissionDenied},
      {"shared flock", [](int fd) { return flock(fd, LOCK_SH | LOCK_NB) == 0; }, ErrorCode::kNone,
       ErrorCode::kNone},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("n4f1a.nod", "records");
    LockHolder holder(dir.path() / "n4f1a.nod", c.lock);
    ASSERT_TRUE(holder.locked()) << c.name;
    PosixPlatform platform("");
    FileHandle handle = 0;
    EXPECT_EQ(testing::Open(platform, dir.Dos() + "N4F1A.NOD", handle), c.want) << c.name;
    platform.CloseAll();
    PosixPlatform writer("");
    EXPECT_EQ(testing::Create(writer, dir.Dos() + "N4F1A.NOD", handle), c.want_create) << c.name;
    if (c.want_create != ErrorCode::kNone) {
      EXPECT_EQ(dir.Read("n4f1a.nod"), "records") << c.name;
    }
  }
}

// Access refusals need an unprivileged process: as root the cases run in a child that drops to
// the unprivileged user first.
TEST(PosixFileTest, RefusedWriteAccessFallsBackToReadingOnly) {
  uid_t uid = getuid();
  gid_t gid = getgid();
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    uid = nobody != nullptr ? nobody->pw_uid : 65534;
    gid = nobody != nullptr ? nobody->pw_gid : 65534;
    const int dropped = RunInChild([&] { return setgid(gid) == 0 && setuid(uid) == 0 ? 0 : 1; });
    if (dropped != 0) GTEST_SKIP() << "cannot drop root privileges to test refused access";
  }
  TempDir dir;
  dir.Write("ro.nod", "records");
  dir.Write("none.nod", "secret");
  fs::create_directories(dir.path() / "locked");
  chmod(dir.path().c_str(), 0755);
  chmod((dir.path() / "ro.nod").c_str(), 0444);
  chmod((dir.path() / "none.nod").c_str(), 0000);
  chmod((dir.path() / "locked").c_str(), 0555);

  struct Case {
    std::string name;
    std::function<ErrorCode(PosixPlatform&)> run;
    ErrorCode want;
  } cases[] = {
      {"open a read-only file",
       [&](PosixPlatform& p) {
         FileHandle h = 0;
         const ErrorCode code = testing::Open(p, dir.Dos() + "RO.NOD", h);
         if (code != ErrorCode::kNone) return code;
         std::array<std::uint8_t, 7> buffer{};
         std::size_t got = 0;
         if (p.ReadAt(h, 0, buffer, got).code != ErrorCode::kNone || got != 7 || buffer[0] != 'r') {
           return ErrorCode::kDeviceIoError;
         }
         return ErrorCode::kNone;
       },
       ErrorCode::kNone},
      {"write through the read-only fallback",
       [&](PosixPlatform& p) {
         FileHandle h = 0;
         const ErrorCode code = testing::Open(p, dir.Dos() + "ro.nod", h);
         return code != ErrorCode::kNone ? ErrorCode::kNone : p.WriteAt(h, 0, Bytes("x")).code;
       },
       ErrorCode::kPathFileAccessError},
      {"missing file in a directory that refuses creation",
       [&](PosixPlatform& p) {
         FileHandle h = 0;
         return testing::Open(p, dir.Dos() + "LOCKED\\N4F1A.NOD", h);
       },
       ErrorCode::kPathFileAccessError},
      {"file that can be neither read nor written",
       [&](PosixPlatform& p) {
         FileHandle h = 0;
         return testing::Open(p, dir.Dos() + "NONE.NOD", h);
       },
       ErrorCode::kPathFileAccessError},
      {"create over a read-only file",
       [&](PosixPlatform& p) {
         FileHandle h = 0;
         return testing::Create(p, dir.Dos() + "RO.NOD", h);
       },
       ErrorCode::kPathFileAccessError},
  };
  for (const Case& c : cases) {
    const int status = RunInChild([&] {
      if (getuid() != uid && (setgid(gid) != 0 || setuid(uid) != 0)) return 200;
      PosixPlatform platform("");
      return static_cast<int>(c.run(platform));
    });
    EXPECT_EQ(status, static_cast<int>(c.want)) << c.name;
  }
  EXPECT_EQ(dir.Read("ro.nod"), "records");
  EXPECT_EQ(dir.Names("locked"), std::set<std::string>{});
}

TEST(PosixEnvironmentTest, NamesMatchExactly) {
  setenv("NDR_POSIX_TEST", " C:\\DATA =x ", 1);
  setenv("NDR_POSIX_EMPTY", "", 1);
  unsetenv("ndr_posix_test");
  unsetenv("NDR_POSIX");
  PosixPlatform platform("");
  struct Case {
    std::string name;
    std::optional<std::string> want;
  } cases[] = {
      {"NDR_POSIX_TEST", " C:\\DATA =x "},
      {"NDR_POSIX_EMPTY", ""},
      {"ndr_posix_test", std::nullopt},
      {"NDR_POSIX", std::nullopt},  // a prefix of a name is no match
      {"NDR_POSIX_TEST ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform.Environment(c.name), c.want) << c.name;
  unsetenv("NDR_POSIX_TEST");
  unsetenv("NDR_POSIX_EMPTY");
}

TEST(PosixCommandTailTest, ArgumentsAreJoinedByBlanks) {
  struct Case {
    std::vector<std::string> arguments;
    std::string want;
  } cases[] = {
      {{}, ""},
      {{"2:250/10"}, "2:250/10"},
      {{"2:250/10", "RCF"}, "2:250/10 RCF"},
      {{"  x y "}, "  x y "},
      {{"", "rcf"}, " rcf"},
      {{"250/10\rjunk", "more"}, "250/10"},  // the tail ends at CR
  };
  for (const Case& c : cases) {
    std::vector<std::string> storage = {"NDR-0003"};
    storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    const auto platform = MakeHostPlatform(static_cast<int>(storage.size()), argv.data());
    EXPECT_EQ(platform->CommandTail(), c.want) << c.want;
  }
}

// The key wait on a pseudo terminal: type-ahead is dropped, one key ends the wait, and the
// terminal modes come back.
TEST(PosixConsoleTest, WaitForKeyPressDropsTypeAheadAndRestoresTheTerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo terminals on this host";
  }
  const std::string slave_name = ptsname(master);
  const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios modes;
  ASSERT_EQ(tcgetattr(slave, &modes), 0);
  modes.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &modes), 0);
  ASSERT_EQ(write(master, "abc\n", 4), 4);  // type-ahead, before the wait begins
  // The terminal hands written bytes to the line discipline asynchronously: wait until the
  // type-ahead has arrived, or a busy machine lets it arrive after the flush.
  pollfd arrived{slave, POLLIN, 0};
  ASSERT_EQ(poll(&arrived, 1, 5000), 1) << "the type-ahead never arrived";

  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    if (dup2(slave, STDIN_FILENO) < 0) _exit(101);
    PosixPlatform platform("");
    platform.terminal().WaitForKeyPress();
    termios after;
    if (tcgetattr(STDIN_FILENO, &after) != 0) _exit(102);
    if ((after.c_lflag & (ICANON | ECHO)) != (ICANON | ECHO)) _exit(103);
    // Anything left unread means the type-ahead (or the key) was not taken away.
    after.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    after.c_cc[VMIN] = 0;
    after.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &after);
    char left = 0;
    _exit(read(STDIN_FILENO, &left, 1) == 0 ? 0 : 104);
  }
  ASSERT_GT(pid, 0);
  // Once the child listens for single keys it must go on waiting: had the type-ahead survived,
  // it would have taken a key from it and ended. Then the key is pressed.
  bool listening = false;
  for (int i = 0; i < 5000 && !listening; ++i) {
    listening = tcgetattr(slave, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
    if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int status = 0;
  const bool still_waiting = waitpid(pid, &status, WNOHANG) == 0;
  const bool pressed = still_waiting && write(master, "k", 1) == 1;
  if (still_waiting) waitpid(pid, &status, 0);
  close(slave);
  close(master);
  EXPECT_TRUE(listening) << "the child never switched to single keys";
  EXPECT_TRUE(still_waiting) << "the wait ended on type-ahead";
  EXPECT_TRUE(pressed);
  ASSERT_TRUE(WIFEXITED(status)) << "the wait did not end";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace ndr

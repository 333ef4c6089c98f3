// Mounts, locks and named pipes for the fault tests, on Linux.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "testing/fault_fs.h"
#include "testing/posix_exec_words.h"

namespace ndr::testing {
namespace {

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

std::map<std::string, std::string> PathOnly() {
  const char* path = std::getenv("PATH");
  return {{"PATH", path != nullptr ? path : "/usr/bin:/bin"}};
}

// Starts the request with standard input and output on the null device and standard error into
// `error_file`; the child gets SIGTERM when this process ends. The child's id, or -1.
pid_t Start(const ChildRequest& request, int error_file) {
  const ExecWords words(request);
  const int null_device = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_device < 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (dup2(null_device, STDIN_FILENO) < 0 || dup2(null_device, STDOUT_FILENO) < 0 ||
        dup2(error_file, STDERR_FILENO) < 0) {
      _exit(127);
    }
    execve(words.argv()[0], words.argv(), words.envp());
    _exit(127);
  }
  close(null_device);
  return pid;
}

// Waits up to `milliseconds` for the child's end; false when it has not ended.
bool Reaped(pid_t pid, int milliseconds) {
  for (int waited = 0;; waited += 10) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    if (waited >= milliseconds) return false;
    usleep(10000);
  }
}

std::string FileText(int fd) {
  std::string text;
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::string EnterPrivateMountNamespace() {
  static const std::string result = []() -> std::string {
    if (unshare(CLONE_NEWNS) != 0) {
      if (errno == EPERM) {
        return Reason(
            "needs the right to mount (root, or CAP_SYS_ADMIN in a container)"
            ": unshare(CLONE_NEWNS)");
      }
      return Reason("cannot make a mount namespace of its own: unshare(CLONE_NEWNS)");
    }
    // Without this the host's shared mounts would still see ours.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      // The one way a change of propagation meets EINVAL here; typical of a plain chroot.
      if (errno == EINVAL) {
        return "needs / to be a mount point, which it is not here (a plain chroot?), so mounts "
               "made here could not be kept from the host: make the root a mount point before "
               "entering it (mount --bind ROOT ROOT), or run the tests in a container";
      }
      return Reason("cannot keep test mounts from the host: making / private");
    }
    return {};
  }();
  return result;
}

std::string MountTmpfs(const std::string& target, std::size_t size_bytes) {
  const std::string options = "size=" + std::to_string(size_bytes) + ",mode=0755";
  if (mount("ndr-test", target.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return Reason("mount -t tmpfs -o " + options + " " + target);
  }
  return {};
}

std::string BindReadOnly(const std::string& source, const std::string& target) {
  if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return Reason("mount --bind " + source + " " + target);
  }
  // A bind mount takes "read-only" only from a remount of itself.
  if (mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    const std::string reason = Reason("mount -o remount,bind,ro " + target);
    umount2(target.c_str(), MNT_DETACH);
    return reason;
  }
  return {};
}

ScopedUnmount::~ScopedUnmount() {
  if (umount2(target_.c_str(), 0) != 0) umount2(target_.c_str(), MNT_DETACH);
}

ScopedReadFaultMount::ScopedReadFaultMount(const Setup& setup) : mountpoint_(setup.mountpoint) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    error_ = Reason("/dev/fuse");
    return;
  }
  // Where this process may have mounts of its own they vanish with it; elsewhere fusermount3
  // mounts for the tool, which unmounts when this process ends (it gets SIGTERM then).
  static_cast<void>(EnterPrivateMountNamespace());
  struct stat before;
  if (stat(mountpoint_.c_str(), &before) != 0) {
    error_ = Reason("stat " + mountpoint_);
    return;
  }
  char error_path[] = "/tmp/ndr_fault_fs_XXXXXX";
  const int error_file = mkostemp(error_path, O_CLOEXEC);
  if (error_file < 0) {
    error_ = Reason("mkostemp");
    return;
  }
  unlink(error_path);
  ChildRequest request;
  request.program = setup.tool;
  request.arguments = {setup.source, setup.mountpoint, setup.failing_name,
                       std::to_string(setup.failing_offset_bytes),
                       std::to_string(setup.failing_length_bytes)};
  if (setup.direct_io) request.arguments.push_back("--direct-io");
  request.environment = PathOnly();
  pid_ = Start(request, error_file);
  if (pid_ < 0) error_ = Reason("start " + setup.tool);
  // Mounted once the mount point is another file system's root.
  for (int waited = 0; pid_ > 0 && !mounted_; waited += 10) {
    struct stat now;
    if (stat(mountpoint_.c_str(), &now) == 0 && now.st_dev != before.st_dev) {
      mounted_ = true;
    } else if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = setup.tool + " ended without mounting: " + FileText(error_file);
    } else if (waited >= 10000) {
      error_ = setup.tool + " did not mount " + mountpoint_ + " within 10 s";
      break;
    } else {
      usleep(10000);
    }
  }
  close(error_file);
}

ScopedReadFaultMount::~ScopedReadFaultMount() {
  if (mounted_ && umount2(mountpoint_.c_str(), 0) != 0 &&
      umount2(mountpoint_.c_str(), MNT_DETACH) != 0) {
    // Mounted through fusermount3, which alone may unmount it then.
    ChildRequest request;
    request.program = "/bin/sh";
    request.arguments = {"-c", "exec fusermount3 -u -z \"$0\"", mountpoint_};
    request.environment = PathOnly();
    const pid_t unmounter = Start(request, STDERR_FILENO);
    if (unmounter > 0 && !Reaped(unmounter, 10000)) {
      kill(unmounter, SIGKILL);
      waitpid(unmounter, nullptr, 0);
    }
  }
  // The tool ends once its mount has gone; one that does not is stopped.
  if (pid_ > 0 && !Reaped(pid_, 5000)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

ScopedFileLock::ScopedFileLock(const std::string& path, LockKind kind) {
  fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = Reason("open " + path);
    return;
  }
  bool locked = false;
  if (kind == LockKind::kRecord) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    locked = fcntl(fd_, F_SETLK, &lock) == 0;
  } else {
    locked = flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  if (!locked) error_ = Reason("lock " + path);
}

ScopedFileLock::~ScopedFileLock() {
  if (fd_ >= 0) close(fd_);
}

ScopedFifo::ScopedFifo(const std::string& path, bool with_reader) {
  if (mkfifo(path.c_str(), 0644) != 0) {
    error_ = Reason("mkfifo " + path);
    return;
  }
  if (!with_reader) return;
  reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (reader_ < 0) error_ = Reason("open the reading end of " + path);
}

ScopedFifo::~ScopedFifo() {
  if (reader_ >= 0) close(reader_);
}

}  // namespace ndr::testing

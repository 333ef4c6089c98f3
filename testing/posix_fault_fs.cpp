// Mounts, locks and named pipes for the fault tests, on Linux.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "testing/fault_fs.h"

namespace ndr::testing {
namespace {

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string EnterPrivateMountNamespace() {
  static const std::string result = []() -> std::string {
    if (unshare(CLONE_NEWNS) != 0) return Reason("unshare(CLONE_NEWNS)");
    // Without this the host's shared mounts would still see ours.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return Reason("making / private");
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

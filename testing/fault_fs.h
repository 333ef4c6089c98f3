// Test-only: the host-side setups of the fault tests on real file systems (mounts, locks, special
// files). Each returns the reason when the host refuses it, so a test can skip with that reason.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace ndr::testing {

// Moves this test process into a mount namespace of its own (once), so that mounts made by the
// tests vanish with the process even when it dies; the children that it runs share it. Empty on
// success, else why not, in words that say what the host lacks (no privilege, a root that is not
// a mount point).
std::string EnterPrivateMountNamespace();

// A tmpfs of `size_bytes` at `target`. Empty on success, else why not.
std::string MountTmpfs(const std::string& target, std::size_t size_bytes);
// `source` (a directory or a file) seen read-only at `target`. Empty on success, else why not.
std::string BindReadOnly(const std::string& source, const std::string& target);

// Unmounts `target` when it goes, detaching it if it is busy; errors are ignored.
class ScopedUnmount {
 public:
  explicit ScopedUnmount(std::string target) : target_(std::move(target)) {}
  ~ScopedUnmount();
  ScopedUnmount(const ScopedUnmount&) = delete;
  ScopedUnmount& operator=(const ScopedUnmount&) = delete;

 private:
  std::string target_;
};

// A directory shown read-only through FUSE by the test tool read_fault_fs, where the reads of one
// file that touch a chosen byte range fail with EIO, as a failing disk or file server fails
// them; every other read is served. Unmounts it, and so ends the tool, when it goes.
class ScopedReadFaultMount {
 public:
  struct Setup {
    std::string tool;  // the path of read_fault_fs
    std::string source;
    std::string mountpoint;    // an empty directory
    std::string failing_name;  // of a file in the source's root
    std::size_t failing_offset_bytes = 0;
    std::size_t failing_length_bytes = 0;
    // Files opened without the page cache: a program cannot map them and reads with read(2).
    bool direct_io = false;
  };
  explicit ScopedReadFaultMount(const Setup& setup);
  ~ScopedReadFaultMount();
  ScopedReadFaultMount(const ScopedReadFaultMount&) = delete;
  ScopedReadFaultMount& operator=(const ScopedReadFaultMount&) = delete;
  // Empty when mounted, else why not (no FUSE here, no right to mount, the tool failed).
  const std::string& error() const { return error_; }

 private:
  std::string mountpoint_;
  int pid_ = -1;
  bool mounted_ = false;
  std::string error_;
};

// Holds a lock on the whole file for as long as it lives, as another program would: this test
// process is that program to the child it runs. kRecord is a POSIX (fcntl) write lock, kFlock an
// exclusive flock.
enum class LockKind { kRecord, kFlock };
class ScopedFileLock {
 public:
  ScopedFileLock(const std::string& path, LockKind kind);
  ~ScopedFileLock();
  ScopedFileLock(const ScopedFileLock&) = delete;
  ScopedFileLock& operator=(const ScopedFileLock&) = delete;
  // Empty when the lock is held, else why not.
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// A named pipe at `path`, with its reading end held open while it lives when `with_reader`.
class ScopedFifo {
 public:
  ScopedFifo(const std::string& path, bool with_reader);
  ~ScopedFifo();
  ScopedFifo(const ScopedFifo&) = delete;
  ScopedFifo& operator=(const ScopedFifo&) = delete;
  const std::string& error() const { return error_; }

 private:
  int reader_ = -1;
  std::string error_;
};

}  // namespace ndr::testing

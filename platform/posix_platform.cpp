// The POSIX host platform: files, environment, command tail, standard output and the terminal.
#include "platform/posix_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_text.h"
#include "platform/host_platform.h"
#include "platform/posix_mapped_file.h"
#include "platform/posix_write_all.h"

extern char** environ;

namespace ndr {
namespace {

struct ErrnoMapping {
  int error_number;
  ErrorCode code;
};

// An errno missing here is taken for a device fault (kDeviceIoError): EIO, ENXIO, ENODEV, ESPIPE,
// ESTALE, ENOMEM and the like.
// clang-format off
constexpr ErrnoMapping kErrnoMappings[] = {
  // errno          module error                    why
  {ENOENT,          ErrorCode::kPathNotFound},        // a directory of the path is missing
  {ENOTDIR,         ErrorCode::kPathNotFound},        // a directory of the path is a file
  {ENAMETOOLONG,    ErrorCode::kPathNotFound},
  {ELOOP,           ErrorCode::kPathNotFound},
  {EMFILE,          ErrorCode::kTooManyFiles},
  {ENFILE,          ErrorCode::kTooManyFiles},
  {EACCES,          ErrorCode::kPathFileAccessError},
  {EPERM,           ErrorCode::kPathFileAccessError},
  {EROFS,           ErrorCode::kPathFileAccessError},
  {EISDIR,          ErrorCode::kPathFileAccessError},
  {ETXTBSY,         ErrorCode::kPathFileAccessError},
  {EEXIST,          ErrorCode::kPathFileAccessError},
  {EINVAL,          ErrorCode::kPathFileAccessError},  // a name the file system cannot hold
  {EBADF,           ErrorCode::kPathFileAccessError},  // a write through a read-only handle
  {EAGAIN,          ErrorCode::kPermissionDenied},    // a mandatory lock or a lease
  {EWOULDBLOCK,     ErrorCode::kPermissionDenied},
  {EBUSY,           ErrorCode::kPermissionDenied},
  {ENOSPC,          ErrorCode::kDiskFull},
  {EDQUOT,          ErrorCode::kDiskFull},
  {EFBIG,           ErrorCode::kDiskFull},            // the file size limit, a full disk for us
};
// clang-format on

// Opens without waiting: a named pipe with nobody at its other end would otherwise hold the
// program forever (it fails with ENXIO, a device fault, instead). VetOpenedFile makes the
// descriptor of a device or a pipe blocking again. A relative path is taken from `directory`.
int OpenRetrying(const std::string& path, int flags, int directory = AT_FDCWD) {
  for (;;) {
    const int fd = openat(directory, path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Locks. DOS programs deny others a file they hold open under SHARE; on this host another program
// says the same with a write lock: an fcntl record lock (classic or OFD) or an exclusive flock.
// An open that finds such a lock on any part of the file fails with "Permission denied". The
// flock probe holds a shared lock for the moment of the test only; the files we write are held
// with a write lock of our own (LockForWriting), which this probe sees in another run.
// Says who holds the lock, or "" when nobody does. Another run holds an open file description
// lock, which F_GETLK shows without a process.
std::string_view LockHolder(int fd) {
  struct flock probe {};
  probe.l_type = F_RDLCK;  // conflicts only with a write lock
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // the whole file
  if (fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
    return probe.l_pid == -1 ? kReasonAnotherRun : kReasonLockedByAnotherProgram;
  }
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? kReasonLockedByAnotherProgram : std::string_view();
  }
  flock(fd, LOCK_UN);
  return {};
}

// Captured at the failing call: a later call may change errno.
std::string HostReason(int error_number) { return std::strerror(error_number); }

// Refuses a freshly opened descriptor that is a directory or locked by another program; closes it
// then, with the reason in `reason`. `info` describes the file.
ErrorCode VetOpenedFile(int fd, struct stat& info, std::string& reason) {
  ErrorCode code = ErrorCode::kNone;
  if (fstat(fd, &info) != 0) {
    reason = HostReason(errno);
    code = ErrorFromErrno(errno);
  } else if (S_ISDIR(info.st_mode)) {
    reason = HostReason(EISDIR);
    code = ErrorCode::kPathFileAccessError;
  } else if (const std::string_view holder = LockHolder(fd); !holder.empty()) {
    reason = holder;
    code = ErrorCode::kPermissionDenied;
  }
  // A plain file never waits whatever the flag says (locks aside, which were just looked at):
  // only a device or a pipe needs to block again.
  if (code == ErrorCode::kNone && !S_ISREG(info.st_mode)) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      reason = HostReason(errno);
      code = ErrorFromErrno(errno);
    }
  }
  if (code != ErrorCode::kNone) close(fd);
  return code;
}

// A write lock on the whole file, held until the descriptor closes; taking it is the test, so of
// two runs that reach the file together one gets "Permission denied". An open file description
// lock: a classic record lock would be dropped when this process closes any other descriptor of
// the file. A file system that keeps no locks leaves the file unlocked, as it always was there.
ErrorCode LockForWriting(int fd, std::string& reason) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return ErrorCode::kNone;
  const int refused = errno;
  switch (refused) {
    case EAGAIN:
    case EACCES:
      // The probe found no lock a moment ago: most likely a run that started with this one.
      reason = kReasonAnotherRun;
      return ErrorCode::kPermissionDenied;
    case ENOLCK:
    case EINVAL:
    case EOPNOTSUPP:
      return ErrorCode::kNone;
    default:
      reason = HostReason(refused);
      return ErrorFromErrno(refused);
  }
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Only a plain file has a state worth comparing; a device or a pipe changes as it is read.
FileStamp StampFrom(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return {};
  return {true,
          static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size),
          Nanoseconds(info.st_mtim),
          Nanoseconds(info.st_ctim)};
}

// The path among `input_paths` (host paths) of the plain file that is the file `identity`, under
// whatever name or link; "" when none is. An input that does not exist is none.
std::string InputReachedAs(std::span<const std::string> input_paths, const FileIdentity& identity) {
  for (const std::string& path : input_paths) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        SameFile(IdentityOf(info), identity)) {
      return path;
    }
  }
  return {};
}

// The name of user `uid` in the local user database, else "uid N". The program is linked
// statically, and a static program cannot load the name service's modules safely, so
// /etc/passwd is read as it stands: users known only to a network directory show as numbers.
std::string UserName(uid_t uid) {
  const std::string number = std::to_string(uid);
  std::string text;
  if (const int fd = open("/etc/passwd", O_RDONLY | O_CLOEXEC); fd >= 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t line_end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, line_end);
    rest.remove_prefix(std::min(line_end + 1, rest.size()));
    // name:password:uid:...
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first == line.npos ? line.size() : first + 1);
    const std::size_t third = line.find(':', second == line.npos ? line.size() : second + 1);
    if (first == 0 || third == line.npos) continue;
    if (line.substr(second + 1, third - second - 1) == number) {
      return std::string(line.substr(0, first));
    }
  }
  return "uid " + number;
}

// Whether an output's symbolic link in `directory`, owned by `link_owner`, may be followed. The
// kernel's protected_symlinks rule (a link in a sticky world-writable directory is followed only
// by its owner, or when the directory's owner owns it) applied to every directory that anyone
// but its owner can write, sticky or not, through its group or the world bits: there another
// user can plant a link to a file of whoever runs the program, who would overwrite it.
bool MayFollowOutputLink(const struct stat& directory, uid_t link_owner) {
  return link_owner == geteuid() || link_owner == directory.st_uid ||
         (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool SameLink(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_uid == b.st_uid &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Opens the output `path` for writing, made when missing; -1 with errno on failure, or with a
// reason in `refusal` when the name is a symbolic link that MayFollowOutputLink refuses.
// The name is first opened without following a link, so a plain file or a missing one, the usual
// case, is settled by that one open with no window for a swap. A link is judged by its lstat
// through a descriptor of its directory, opened through the same descriptor, then looked at
// again: a link replaced meanwhile (another inode, owner or change time; a rename there and back
// changes the time) may have been the one followed, and is refused.
int OpenOutput(const std::string& path, int flags, std::string& refusal) {
  constexpr std::string_view kReplaced = "it was replaced while it was opened";
  const int fd = OpenRetrying(path, flags | O_NOFOLLOW);
  // A link gives ELOOP; in a sticky directory the kernel refuses another user's with EACCES.
  if (fd >= 0 || (errno != ELOOP && errno != EACCES)) return fd;
  const int first_failure = errno;
  const std::string_view name = LastPathComponent(path);
  std::string directory_path = path.substr(0, path.size() - name.size());
  if (directory_path.empty()) directory_path = ".";
  const int directory = open(directory_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    errno = first_failure;
    return -1;
  }
  const std::string link_name(name);
  struct stat directory_info;
  struct stat link;
  struct stat link_after;
  int opened = -1;
  int failure = 0;
  if (fstat(directory, &directory_info) != 0) {
    failure = errno;
  } else if (fstatat(directory, link_name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
             !S_ISLNK(link.st_mode)) {
    // No link now: a refusal stands as it was; a link gone since is a name that changed.
    if (first_failure == EACCES) {
      failure = EACCES;
    } else {
      refusal = kReplaced;
    }
  } else if (!MayFollowOutputLink(directory_info, link.st_uid)) {
    refusal = "it is a symbolic link owned by " + UserName(link.st_uid) +
              ", in a directory that others can write";
  } else if (opened = OpenRetrying(link_name, flags, directory); opened < 0) {
    failure = errno;
  } else if (fstatat(directory, link_name.c_str(), &link_after, AT_SYMLINK_NOFOLLOW) != 0 ||
             !SameLink(link, link_after)) {
    refusal = kReplaced;
    close(opened);
    opened = -1;
  }
  close(directory);
  errno = failure;
  return opened;
}

// A standard descriptor left closed by the caller would be taken by the first file the run
// opens, and a report meant for standard output would be written into that file. Each is held
// on the null device instead; without one, on a directory, which takes no writes.
void OccupyClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int stand_in = open("/dev/null", O_RDWR);
    if (stand_in < 0) stand_in = open("/", O_RDONLY | O_DIRECTORY);
    if (stand_in >= 0 && stand_in != fd) {
      dup2(stand_in, fd);
      close(stand_in);
    }
  }
}

}  // namespace

std::string DisplayPath(const std::string& host_path) {
  if (host_path.starts_with('/')) return host_path;
  std::string directory(4096, '\0');
  if (getcwd(directory.data(), directory.size()) == nullptr) return host_path;
  directory.resize(std::strlen(directory.c_str()));
  if (!directory.ends_with('/')) directory += '/';
  return directory + host_path;
}

ErrorCode ErrorFromErrno(int error_number) {
  if (error_number == 0) return ErrorCode::kNone;
  for (const ErrnoMapping& mapping : kErrnoMappings) {
    if (mapping.error_number == error_number) return mapping.code;
  }
  return ErrorCode::kDeviceIoError;
}

std::string CommandTailFromArguments(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  const std::size_t carriage_return = tail.find('\r');
  if (carriage_return != std::string::npos) tail.resize(carriage_return);
  return tail;
}

PosixPlatform::PosixPlatform(std::string command_tail) : command_tail_(std::move(command_tail)) {}

PosixPlatform::~PosixPlatform() { CloseAll(); }

FileHandle PosixPlatform::Adopt(int fd, std::string path) {
  OpenFile file{fd, std::move(path)};
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].descriptor < 0) {
      files_[i] = std::move(file);
      return static_cast<FileHandle>(i + 1);
    }
  }
  files_.push_back(std::move(file));
  return static_cast<FileHandle>(files_.size());
}

std::string PosixPlatform::HostPathOf(FileHandle handle) {
  const OpenFile* file = SlotOf(handle);
  return file == nullptr ? std::string() : DisplayPath(file->path);
}

Status PosixPlatform::FailedOn(FileHandle handle, std::string operation, int error_number) {
  return Failure(ErrorFromErrno(error_number), std::move(operation), HostPathOf(handle),
                 HostReason(error_number));
}

Status PosixPlatform::FailedAt(std::string operation, const std::string& path, int error_number) {
  return Failure(ErrorFromErrno(error_number), std::move(operation), DisplayPath(path),
                 HostReason(error_number));
}

PosixPlatform::OpenFile* PosixPlatform::SlotOf(FileHandle handle) {
  if (handle < 1 || static_cast<std::size_t>(handle) > files_.size()) return nullptr;
  OpenFile& file = files_[static_cast<std::size_t>(handle - 1)];
  return file.descriptor < 0 ? nullptr : &file;
}

int PosixPlatform::DescriptorOf(FileHandle handle) {
  const OpenFile* file = SlotOf(handle);
  return file == nullptr ? -1 : file->descriptor;
}

Status PosixPlatform::OpenRecordFile(std::string_view dos_path, FileAccess access,
                                     OpenedFile& opened) {
  std::string path;
  if (Status lookup = HostPathFor(dos_path, path); !lookup.ok()) return lookup;
  const int mode = access == FileAccess::kRead ? O_RDONLY : O_RDWR;
  // An existing file, the usual case, costs one open (a round trip on a file server); a missing
  // one is made exclusively, to know that it is made here.
  int fd = OpenRetrying(path, mode | O_CLOEXEC);
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    fd = OpenRetrying(path, mode | O_CREAT | O_EXCL | O_CLOEXEC);
    created = fd >= 0;
    // Made meanwhile by another program, or a link to a missing file: opened (or made) as ever.
    if (fd < 0 && errno == EEXIST) fd = OpenRetrying(path, mode | O_CREAT | O_CLOEXEC);
  }
  if (fd < 0) {
    const int refused = errno;
    if (refused != EACCES && refused != EROFS && refused != EPERM) {
      return FailedAt("open", path, refused);
    }
    fd = OpenRetrying(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // A missing file that could not be created is an access error, not a missing path.
      const int failure = errno == ENOENT ? refused : errno;
      return FailedAt(errno == ENOENT ? "create" : "open", path, failure);
    }
  }
  struct stat info;
  std::string reason;
  const ErrorCode code = VetOpenedFile(fd, info, reason);
  if (code != ErrorCode::kNone) return Failure(code, "open", DisplayPath(path), std::move(reason));
  opened.handle = Adopt(fd, std::move(path));
  opened.created = created;
  opened.stamp = StampFrom(info);
  return {};
}

Status PosixPlatform::CreateFile(std::string_view dos_path, std::span<const std::string> inputs,
                                 FileHandle& handle) {
  std::string path;
  if (Status lookup = HostPathFor(dos_path, path); !lookup.ok()) return lookup;
  // The inputs are found before the output is made: a lookup that fails leaves nothing behind.
  std::vector<std::string> input_paths(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (Status lookup = HostPathFor(inputs[i], input_paths[i]); !lookup.ok()) return lookup;
  }
  std::string reason;
  const int fd = OpenOutput(path, O_WRONLY | O_CREAT | O_CLOEXEC, reason);
  if (fd < 0 && !reason.empty()) {
    return Failure(ErrorCode::kPermissionDenied, "create", DisplayPath(path), std::move(reason));
  }
  if (fd < 0) return FailedAt("create", path, errno);
  struct stat info;
  ErrorCode code = VetOpenedFile(fd, info, reason);
  if (code != ErrorCode::kNone)
    return Failure(code, "create", DisplayPath(path), std::move(reason));
  // Only a plain file is emptied, and only once it is known to be no input of this run and is
  // ours alone: the lock is taken before the first byte goes.
  if (S_ISREG(info.st_mode)) {
    const std::string input = InputReachedAs(input_paths, IdentityOf(info));
    if (!input.empty()) {
      code = ErrorCode::kPathFileAccessError;
      reason = ReasonSameFileAsInput(DisplayPath(input));
    } else {
      code = LockForWriting(fd, reason);
    }
    if (code == ErrorCode::kNone && info.st_size > 0 && ftruncate(fd, 0) != 0) {
      reason = HostReason(errno);
      code = ErrorFromErrno(errno);
    }
    if (code != ErrorCode::kNone) {
      close(fd);
      return Failure(code, "create", DisplayPath(path), std::move(reason));
    }
  }
  handle = Adopt(fd, std::move(path));
  return {};
}

Status PosixPlatform::FileLength(FileHandle handle, std::int64_t& length_bytes) {
  const int fd = DescriptorOf(handle);
  if (fd < 0) return Failure(ErrorCode::kIllegalFunctionCall);
  struct stat info;
  if (fstat(fd, &info) != 0) return FailedOn(handle, "find the length of", errno);
  length_bytes = static_cast<std::int64_t>(info.st_size);
  return {};
}

Status PosixPlatform::StampOf(FileHandle handle, FileStamp& stamp) {
  const OpenFile* file = SlotOf(handle);
  if (file == nullptr) return Failure(ErrorCode::kIllegalFunctionCall);
  // By its name, not its descriptor: a file replaced under the name (a restore, a copy renamed
  // into place) is another file now, though the descriptor still reads the old one.
  struct stat info;
  if (stat(file->path.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return FailedOn(handle, "look at", errno);
    stamp = {};  // gone: no state of it matches what was read
    return {};
  }
  stamp = StampFrom(info);
  return {};
}

Status PosixPlatform::ReadAt(FileHandle handle, std::int64_t offset_bytes,
                             std::span<std::uint8_t> buffer, std::size_t& got_bytes) {
  got_bytes = 0;
  const int fd = DescriptorOf(handle);
  if (fd < 0 || offset_bytes < 0) return Failure(ErrorCode::kIllegalFunctionCall);
  while (got_bytes < buffer.size()) {
    const ssize_t n =
        pread(fd, buffer.data() + got_bytes, buffer.size() - got_bytes,
              static_cast<off_t>(offset_bytes + static_cast<std::int64_t>(got_bytes)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailedOn(handle, "read", errno);
    }
    if (n == 0) break;  // end of file
    got_bytes += static_cast<std::size_t>(n);
  }
  return {};
}

Status PosixPlatform::WriteAt(FileHandle handle, std::int64_t offset_bytes,
                              std::span<const std::uint8_t> bytes) {
  const int fd = DescriptorOf(handle);
  if (fd < 0 || offset_bytes < 0) return Failure(ErrorCode::kIllegalFunctionCall);
  const int failure = WriteAll(fd, bytes.data(), bytes.size(), offset_bytes, WhenBlocked::kWait);
  if (failure != 0) return FailedOn(handle, "write", failure);
  return {};
}

std::unique_ptr<FileView> PosixPlatform::MapForReading(FileHandle handle,
                                                       std::int64_t length_bytes) {
  const int fd = DescriptorOf(handle);
  if (fd < 0) return nullptr;
  return MapDescriptorForReading(fd, length_bytes);
}

Status PosixPlatform::Close(FileHandle handle) {
  OpenFile* slot = SlotOf(handle);
  if (slot == nullptr) return Failure(ErrorCode::kIllegalFunctionCall);
  const OpenFile file = std::exchange(*slot, OpenFile());
  // After EINTR the descriptor is gone all the same; retrying could close someone else's.
  if (close(file.descriptor) != 0 && errno != EINTR) return FailedAt("close", file.path, errno);
  return {};
}

void PosixPlatform::CloseAll() {
  for (const OpenFile& file : files_) {
    if (file.descriptor >= 0) close(file.descriptor);
  }
  files_.clear();
}

std::optional<std::string> PosixPlatform::Environment(std::string_view name) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') {
      return std::string(text.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

std::string PosixPlatform::CommandTail() { return command_tail_; }

void PosixPlatform::WriteStandardOutput(std::string_view bytes) {
  // A failure drops the rest: there is nowhere left to report it.
  static_cast<void>(WriteAll(STDOUT_FILENO, bytes.data(), bytes.size(), -1, WhenBlocked::kWait));
}

void PosixPlatform::WriteStandardError(std::string_view bytes) {
  // A standard error that would block, or takes nothing, loses the line: it must not stop the run.
  static_cast<void>(WriteAll(STDERR_FILENO, bytes.data(), bytes.size(), -1, WhenBlocked::kDrop));
}

void PosixPlatform::Exit(int exit_code) { std::exit(exit_code); }

std::unique_ptr<Platform> MakeHostPlatform(int argc, char** argv) {
  OccupyClosedStandardDescriptors();
  // A write to a pipe whose reader has gone fails like any other write (a fatal report that
  // finds nowhere to go is dropped) instead of killing the program before its files are closed.
  signal(SIGPIPE, SIG_IGN);
  // A file-size limit then fails the write (EFBIG, a full disk to the module) instead of ending
  // the run by a signal with nothing reported.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);
  return std::make_unique<PosixPlatform>(CommandTailFromArguments(argc, argv));
}

}  // namespace ndr

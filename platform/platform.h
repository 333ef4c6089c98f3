// The host interface: files and read-only mappings, environment, command tail, standard output
// and error, the terminal, interrupts and the end of the process; the Status that every file call
// returns, the stamp that tells whether a file changed, and the FileView of a mapping. No system
// header is included here; each host implements this in its own files (posix_*.cpp, win32_*.cpp),
// the tests in an in-memory fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/error_code.h"
#include "platform/status.h"

namespace ndr {

class Terminal;

using FileHandle = int;

// A read-only view of the start of an open file, made by Platform::MapForReading. The bytes stay
// readable while the view lives, also when the file shrinks meanwhile, and when the host fails to
// fetch some of them (a disk or a file server that fails): such bytes read as zero bytes, and the
// view is marked. A reader that finds the view marked after reading bytes of it reads them again
// through ReadAt, which tells the end of the file (zero bytes) from a failed read (its error).
class FileView {
 public:
  virtual ~FileView() = default;
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  // Fetches bytes() [offset_bytes, offset_bytes + length_bytes) now, in large requests, so that
  // reading them later, in any order, costs no further requests; readers call it for the ranges
  // they will read, in file order. Never fails: what cannot be fetched now is fetched when read.
  virtual void Prefetch(std::size_t /*offset_bytes*/, std::size_t /*length_bytes*/) const {}
  // Whether any byte of the view has read as zeros in place of what the host could not give. A
  // read marks the view as it finds such bytes: ask after reading them.
  virtual bool Marked() const { return false; }

 protected:
  std::span<const std::uint8_t> bytes_;
};

// What a record file is opened for. A routine that never writes a file opens it for reading, so
// that no other program sees it written and no sharing rule of another program that only reads it
// refuses us.
enum class FileAccess { kRead, kReadWrite };

// What tells one state of a file from another: which file it is, its length and the times of its
// last write and last change. `known` is false for what has no such state (a device, a pipe).
struct FileStamp {
  bool known = false;
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  std::int64_t length_bytes = 0;
  std::int64_t modify_time = 0;
  std::int64_t change_time = 0;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// An open of a record file: its handle, whether the open made the file because it was missing,
// and the file's stamp when it was opened.
struct OpenedFile {
  FileHandle handle = 0;
  bool created = false;
  FileStamp stamp;
};

// Our own reasons for refusing a file, the same words on every host.
inline constexpr std::string_view kReasonLockedByAnotherProgram = "another program holds it locked";
inline constexpr std::string_view kReasonAnotherRun = "another run is writing it";
// The file is one the run reads, reached under another name: `input_path`.
std::string ReasonSameFileAsInput(std::string_view input_path);

// What the host does for the module, and nothing that the program keeps: every call does its whole
// task (retries, short transfers, the host's errors mapped to the module's) and says how it went.
class Platform {
 public:
  virtual ~Platform() = default;

  // Files. Paths are DOS paths: backslashes separate directories, names match without regard to
  // letter case; a folder that must be read to match a name and cannot be is a failure, and
  // nothing is made. On failure no handle is left open.

  // Opens for reading and writing (kReadWrite) or reading only (kRead); a missing file is created
  // empty first; when write access is refused the file is opened for reading only.
  virtual Status OpenRecordFile(std::string_view dos_path, FileAccess access,
                                OpenedFile& opened) = 0;
  // Creates the file anew for writing (an existing one is emptied) and keeps other writers out of
  // it until it is closed. A file that another program holds gives kPermissionDenied; a file that
  // is one of `inputs` (DOS paths of files the run reads), under whatever name or link it is
  // reached, gives kPathFileAccessError; a link in its place that the host does not follow for
  // this user (POSIX: another user's, in a folder that others can write) gives
  // kPermissionDenied. None of them is emptied.
  virtual Status CreateFile(std::string_view dos_path, std::span<const std::string> inputs,
                            FileHandle& handle) = 0;
  virtual Status FileLength(FileHandle handle, std::int64_t& length_bytes) = 0;
  // The stamp of the file that the name it was opened by reaches now, to compare with the one its
  // open gave: another file there (replaced), or none (removed), gives another stamp.
  virtual Status StampOf(FileHandle handle, FileStamp& stamp) = 0;
  // Reads up to buffer.size() bytes at offset_bytes; `got_bytes` is smaller only at the end of
  // the file. Reading past the end is no error.
  virtual Status ReadAt(FileHandle handle, std::int64_t offset_bytes,
                        std::span<std::uint8_t> buffer, std::size_t& got_bytes) = 0;
  // Writes all of `bytes` at offset_bytes; a disk that takes less gives kDiskFull.
  virtual Status WriteAt(FileHandle handle, std::int64_t offset_bytes,
                         std::span<const std::uint8_t> bytes) = 0;
  // Maps the first `length_bytes` of the file (fewer when the file is shorter) for reading, for
  // readers that touch a few bytes of many records. nullptr when the host cannot, or the range
  // is empty: the caller reads through ReadAt then. Never an error; a host without mappings
  // keeps this default.
  virtual std::unique_ptr<FileView> MapForReading(FileHandle /*handle*/,
                                                  std::int64_t /*length_bytes*/) {
    return nullptr;
  }
  // Closes the file; the handle is released even when the close fails.
  virtual Status Close(FileHandle handle) = 0;
  // Closes every file still open, ignoring errors: the program's end, normal or fatal.
  virtual void CloseAll() = 0;
  // The host path of an open file as a user of the host writes it; "" when it is not open.
  virtual std::string HostPathOf(FileHandle handle) = 0;

  // The value of the environment entry whose name is exactly `name` (case-sensitive).
  virtual std::optional<std::string> Environment(std::string_view name) = 0;
  // Why Environment(name) does not give the value whole: the host's words for the first
  // character that the module's text cannot hold (a code page lacks it), or "" when it gives the
  // value whole or there is none. Hosts that hand the bytes over unchanged keep this default.
  virtual std::string EnvironmentLoss(std::string_view /*name*/) { return {}; }
  // What follows the program's name on its command line.
  virtual std::string CommandTail() = 0;

  // Writes what it can; a standard output that takes nothing more (closed, a broken pipe) drops
  // the rest: there is nowhere left to report that.
  virtual void WriteStandardOutput(std::string_view bytes) = 0;
  // Writes what it can to standard error and never fails: a diagnostic is worth no failure.
  virtual void WriteStandardError(std::string_view bytes) = 0;

  // The terminal on standard input and output; it lives as long as the platform.
  virtual Terminal& terminal() = 0;

  // From now on an interrupt (platform/interrupt.h) is noted instead of ending the process at once;
  // one that the process was started to ignore stays ignored. A second interrupt while the first
  // is still unanswered ends the process at once, for a run that hangs.
  virtual void CatchInterrupts() = 0;
  // The interrupt `request` as a user of the host names it ("SIGTERM", "Ctrl+C").
  virtual std::string InterruptName(int request) = 0;

  // Ends the process with `exit_code` at once. Only the program's one way out calls it
  // (EndProgram, which writes out and closes first).
  [[noreturn]] virtual void Exit(int exit_code) = 0;
  // Ends the process as the interrupt `request` ends a program that does not catch it (POSIX:
  // killed by that signal; Windows: exit code 255). Only EndInterrupted calls it.
  [[noreturn]] virtual void ExitInterrupted(int request) = 0;
};

}  // namespace ndr

// The host services the module needs: files, environment, command tail, standard output, the
// terminal and the program's end. No system header is included here; each host implements this
// in its own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error_code.h"

namespace ndr {

class Terminal;

using FileHandle = int;

// Output held in memory for the end of one open file, filled by its writer and written out by
// whoever comes first: the writer (its own writes report its own failures), or the platform when
// the file is closed (Close, CloseAll), so that every end of the program keeps what was appended.
struct OutputBuffer {
  std::unique_ptr<char[]> bytes;
  std::size_t capacity_bytes = 0;
  std::size_t used_bytes = 0;
  std::int64_t file_offset_bytes = 0;  // where bytes[0] goes in the file
};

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

// A failed file call as the host saw it, for the line on standard error: the operation
// ("open", "create", "read"...), the host path as a user of the host writes it (or another
// object of the operation, quoted), and the host's own reason, or ours where one of our own
// checks refused. `code` is what the call returned.
struct HostFailure {
  ErrorCode code = ErrorCode::kNone;
  std::string operation;
  std::string path;
  std::string reason;
};

// A file that OpenRecordFile created empty because it was missing.
struct CreatedFile {
  std::string dos_path;
  std::string host_path;  // as a user of the host writes it
};

// Our own reasons for refusing a file, the same words on every host.
inline constexpr std::string_view kReasonLockedByAnotherProgram = "another program holds it locked";
inline constexpr std::string_view kReasonAnotherRun = "another run is writing it";
// The file is one the run reads, reached under another name: `input_path`.
std::string ReasonSameFileAsInput(std::string_view input_path);

class Platform {
 public:
  virtual ~Platform() = default;

  // Files. Paths are DOS paths: backslashes separate directories, names match without regard to
  // letter case. Every call does its whole task (retries, short transfers) and returns kNone or
  // the mapped error; on error no handle is left open.

  // Opens for reading and writing; a missing file is created empty first; when write access is
  // refused the file is opened for reading only.
  virtual ErrorCode OpenRecordFile(std::string_view dos_path, FileHandle& handle) = 0;
  // Creates the file anew for writing (an existing one is emptied in place) and keeps other
  // writers out of it until it is closed. A file that another program holds gives
  // kPermissionDenied; a file that this run reads (opened with OpenRecordFile, open or closed
  // since, or named to ProtectInput) gives kPathFileAccessError. Neither is emptied.
  virtual ErrorCode CreateFile(std::string_view dos_path, FileHandle& handle) = 0;
  // The run will read the file at dos_path later: CreateFile must not empty it meanwhile, under
  // whatever name or link it is reached. A missing file is not created; nothing can fail here.
  virtual void ProtectInput(std::string_view dos_path) = 0;
  virtual ErrorCode FileLength(FileHandle handle, std::int64_t& length_bytes) = 0;
  // Reads up to buffer.size() bytes at offset_bytes; `got_bytes` is smaller only at the end of
  // the file. Reading past the end is no error.
  virtual ErrorCode ReadAt(FileHandle handle, std::int64_t offset_bytes,
                           std::span<std::uint8_t> buffer, std::size_t& got_bytes) = 0;
  // Writes all of `bytes` at offset_bytes; a disk that takes less gives kDiskFull.
  virtual ErrorCode WriteAt(FileHandle handle, std::int64_t offset_bytes,
                            std::span<const std::uint8_t> bytes) = 0;
  // Maps the first `length_bytes` of the file (fewer when the file is shorter) for reading, for
  // readers that touch a few bytes of many records. nullptr when the host cannot, or the range
  // is empty: the caller reads through ReadAt then. Never an error; a host without mappings
  // keeps this default.
  virtual std::unique_ptr<FileView> MapForReading(FileHandle /*handle*/,
                                                  std::int64_t /*length_bytes*/) {
    return nullptr;
  }
  // The buffer of the file's output, made empty with `capacity_bytes` of room on first use; it
  // goes with the file. The writer keeps it filled and file_offset_bytes up to date.
  OutputBuffer& BufferFor(FileHandle handle, std::size_t capacity_bytes);
  // Writes out the file's buffer, then closes it; the first error is returned, the handle is
  // released all the same.
  ErrorCode Close(FileHandle handle);
  // Writes out every buffer and closes every file still open, ignoring errors: the program's
  // end, normal or fatal.
  void CloseAll();

  // The failure of the last file call that failed (code kNone before any). A caller that ends
  // the program on a check of its own records its failure here, for the fatal path's line.
  const HostFailure& last_failure() const { return last_failure_; }
  void RecordFailure(HostFailure failure) { last_failure_ = std::move(failure); }
  // Moves the last failure out, leaving none.
  HostFailure TakeLastFailure() { return std::exchange(last_failure_, HostFailure()); }
  // The files OpenRecordFile created since the last call, in order; the list starts anew.
  std::vector<CreatedFile> TakeCreatedFiles() { return std::exchange(created_files_, {}); }
  // The host path of an open file as a user of the host writes it; "" when it is not open.
  virtual std::string HostPathOf(FileHandle handle) = 0;

  // The value of the environment entry whose name is exactly `name` (case-sensitive).
  virtual std::optional<std::string> Environment(std::string_view name) = 0;
  // What follows the program's name on its command line.
  virtual std::string CommandTail() = 0;

  // Writes what it can; a standard output that takes nothing more (closed, a broken pipe) drops
  // the rest: there is nowhere left to report that.
  virtual void WriteStandardOutput(std::string_view bytes) = 0;

  // Writes what it can to standard error and never fails: a diagnostic is worth no failure.
  virtual void WriteStandardError(std::string_view bytes) = 0;

  // The terminal on standard input and output; it lives as long as the platform.
  virtual Terminal& terminal() = 0;

  // The program's one way out, for every end (normal, fatal, redirected keys run out, a screen
  // that ends the program): writes out the buffered output, closes every file, puts the
  // terminal's modes back and exits with `exit_code`.
  [[noreturn]] void EndProgram(int exit_code);

 protected:
  // The host's own close of one file and of all of them, behind Close and CloseAll.
  virtual ErrorCode HostClose(FileHandle handle) = 0;
  virtual void HostCloseAll() = 0;
  // Ends the process; only EndProgram calls it.
  [[noreturn]] virtual void HostExit(int exit_code) = 0;

  // Records the failure of the call that returns `code` now; returns `code`.
  ErrorCode Failed(ErrorCode code, std::string_view operation, std::string path,
                   std::string reason);
  void NoteCreated(std::string dos_path, std::string host_path) {
    created_files_.push_back({std::move(dos_path), std::move(host_path)});
  }

 private:
  ErrorCode WriteOut(OutputBuffer& buffer, FileHandle handle);

  // Few files are open at once; a list is all the lookup needs.
  std::vector<std::pair<FileHandle, std::unique_ptr<OutputBuffer>>> buffers_;
  HostFailure last_failure_;
  std::vector<CreatedFile> created_files_;
};

}  // namespace ndr

// The host services the module needs: files, environment, command tail, standard output and the
// console test. No system header is included here; each host implements this in its own files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/error_code.h"

namespace ndr {

using FileHandle = int;

// A read-only view of the start of an open file, made by Platform::MapForReading. The bytes stay
// readable while the view lives, also when the file shrinks meanwhile: what the file loses then
// reads as zero bytes, as a read past its end does.
class FileView {
 public:
  virtual ~FileView() = default;
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 protected:
  std::span<const std::uint8_t> bytes_;
};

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
  virtual ErrorCode Close(FileHandle handle) = 0;
  // Closes every file still open, ignoring errors: the program's end, normal or fatal.
  virtual void CloseAll() = 0;

  // The value of the environment entry whose name is exactly `name` (case-sensitive).
  virtual std::optional<std::string> Environment(std::string_view name) = 0;
  // What follows the program's name on its command line.
  virtual std::string CommandTail() = 0;

  virtual void WriteStandardOutput(std::string_view bytes) = 0;
  // True when standard input and standard output are both the console.
  virtual bool InputAndOutputAreConsole() = 0;
  // Discards type-ahead, waits for one key press without echo; used by the fatal prompt.
  virtual void WaitForKeyPress() = 0;

  [[noreturn]] virtual void Exit(int exit_code) = 0;
};

}  // namespace ndr

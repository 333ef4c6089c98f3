// The POSIX host: DOS paths on a POSIX file system, the process environment and the terminal.
// System headers stay in the .cpp files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal.h"

namespace ndr {

// The one place where host errors become the module's errors; 0 gives kNone, an errno the table
// does not name gives kDeviceIoError.
ErrorCode ErrorFromErrno(int error_number);

// The host path that a DOS path names. Backslashes and slashes both separate directories; empty
// components are dropped, a leading separator is the root. Drive letters are not mapped: "C:" is
// an ordinary name. A component whose exact name does not exist is looked up in its directory
// without regard to ASCII letter case; among several such names the first in byte order wins
// (the exact name, when it exists, is always taken and no directory is read). A component found
// under no spelling is kept as written, so a new file gets the program's spelling. A directory
// that must be read for such a lookup and cannot be gives a failure (operation "look up NAME
// in", the directory; EACCES is kPermissionDenied): the name may be there, and a file made under
// the program's spelling would stand beside it. `host_path` is set only on success.
Status HostPathFor(std::string_view dos_path, std::string& host_path);

// The host path as a user writes it: a relative one is made absolute from the current directory.
std::string DisplayPath(const std::string& host_path);

// The terminal on standard input and output; the platform makes its own.
std::unique_ptr<Terminal> MakePosixTerminal();

// argv[1..] joined by single blanks, cut at the first CR, where a DOS command tail ends.
std::string CommandTailFromArguments(int argc, char** argv);

// What makes two names one file: the device and the inode.
struct FileIdentity {
  std::uint64_t device;
  std::uint64_t inode;
};

// Handles are small numbers from 1 up, indexes into a table of open descriptors.
class PosixPlatform final : public Platform {
 public:
  explicit PosixPlatform(std::string command_tail);
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  Status OpenRecordFile(std::string_view dos_path, FileAccess access, OpenedFile& opened) override;
  Status CreateFile(std::string_view dos_path, std::span<const std::string> inputs,
                    FileHandle& handle) override;
  Status FileLength(FileHandle handle, std::int64_t& length_bytes) override;
  Status StampOf(FileHandle handle, FileStamp& stamp) override;
  Status ReadAt(FileHandle handle, std::int64_t offset_bytes, std::span<std::uint8_t> buffer,
                std::size_t& got_bytes) override;
  Status WriteAt(FileHandle handle, std::int64_t offset_bytes,
                 std::span<const std::uint8_t> bytes) override;
  std::unique_ptr<FileView> MapForReading(FileHandle handle, std::int64_t length_bytes) override;
  Status Close(FileHandle handle) override;
  void CloseAll() override;

  std::optional<std::string> Environment(std::string_view name) override;
  std::string CommandTail() override;

  std::string HostPathOf(FileHandle handle) override;

  void WriteStandardOutput(std::string_view bytes) override;
  void WriteStandardError(std::string_view bytes) override;
  Terminal& terminal() override { return *terminal_; }
  void CatchInterrupts() override;
  std::string InterruptName(int request) override;
  [[noreturn]] void Exit(int exit_code) override;
  [[noreturn]] void ExitInterrupted(int request) override;

 private:
  FileHandle Adopt(int fd, std::string path);
  // The failure in `error_number` of `operation` on the open file `handle`.
  Status FailedOn(FileHandle handle, std::string operation, int error_number);
  // The same for a file named by its host path, open or not.
  Status FailedAt(std::string operation, const std::string& path, int error_number);
  // The descriptor behind `handle`, or -1 when the handle is not open.
  int DescriptorOf(FileHandle handle);

  std::string command_tail_;
  std::unique_ptr<Terminal> terminal_ = MakePosixTerminal();
  // A handle's slot; a descriptor of -1 marks a free one.
  struct OpenFile {
    int descriptor = -1;
    std::string path;  // the host path
  };
  // The open slot behind `handle`, or null when the handle is not open.
  OpenFile* SlotOf(FileHandle handle);

  std::vector<OpenFile> files_;
};

}  // namespace ndr

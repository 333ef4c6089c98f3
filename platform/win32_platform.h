// The Windows host: DOS paths through the Win32 file API, the process environment block and the
// console. System headers stay in the .cpp files.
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

// The one place where Win32 errors become the module's errors; 0 gives kNone, an error the table
// does not name gives kDeviceIoError.
ErrorCode ErrorFromWin32Error(std::uint32_t win32_error);

// Text between the module and Windows: the module's bytes are the OEM code page (437 on a DOS
// machine of the package's users), Windows speaks UTF-16.
std::wstring WideFromOem(std::string_view bytes);
std::string OemFromWide(std::wstring_view text);

// What follows the program's name on a raw Windows command line, cut at the first CR. The name
// ends at the first blank or tab outside double quotes, as the C runtime reads it; the separator
// that follows it is part of the tail, as on DOS.
std::wstring CommandTailFromCommandLine(std::wstring_view command_line);

// The value of the entry named exactly `name` (byte for byte) in an environment block of
// "NAME=value" entries, each ended by a NUL, the block by an empty entry. Windows matches names
// without regard to case; the module does not.
std::optional<std::string> LookUpEnvironmentBlock(const wchar_t* block, std::string_view name);

// The system's own text for a Win32 error, without its line end, in the OEM code page.
std::string HostReason(std::uint32_t win32_error);
// The full path of `path` as a user writes it (drive, backslashes), in the OEM code page.
std::string DisplayPath(const std::wstring& path);

// What makes two names one file: the volume's serial number and the file's index on it.
struct FileIdentity {
  std::uint32_t volume_serial;
  std::uint64_t file_index;
};

// Windows keeps the standard handles by value; one that is not a valid handle of this process
// (the parent passed a handle it never gave us) could be taken by a file the run opens, and a
// report would go into that file. Such a handle is replaced by none: the report is dropped.
void DropInvalidStandardHandles();

// Handles are small numbers from 1 up, indexes into a table of open Win32 handles. Files are
// shared for reading and writing with other programs, as DOS programs share them under SHARE;
// the files the program writes are shared for reading only while it writes them.
class Win32Platform final : public Platform {
 public:
  explicit Win32Platform(std::string command_tail);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  Status OpenRecordFile(std::string_view dos_path, FileAccess access, OpenedFile& opened) override;
  Status CreateFile(std::string_view dos_path, std::span<const std::string> inputs,
                    FileHandle& handle) override;
  Status FileLength(FileHandle handle, std::int64_t& length_bytes) override;
  Status StampOf(FileHandle handle, FileStamp& stamp) override;
  Status ReadAt(FileHandle handle, std::int64_t offset_bytes, std::span<std::uint8_t> buffer,
                std::size_t& got_bytes) override;
  Status WriteAt(FileHandle handle, std::int64_t offset_bytes,
                 std::span<const std::uint8_t> bytes) override;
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
  // A handle's slot; a null file marks a free one.
  struct OpenFile {
    void* file = nullptr;
    std::wstring path;  // as it was opened
  };

  FileHandle Adopt(void* file, std::wstring path);
  // The failure in GetLastError() of `operation` on `handle`.
  Status FailedOn(FileHandle handle, std::string operation);
  // The open slot behind `handle`, or null when the handle is not open.
  OpenFile* SlotOf(FileHandle handle);
  // The Win32 handle behind `handle`, or null when the handle is not open.
  void* FileOf(FileHandle handle);

  std::string command_tail_;
  std::unique_ptr<Terminal> terminal_;
  std::vector<OpenFile> files_;
};

}  // namespace ndr

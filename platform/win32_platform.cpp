// The Windows host platform: files, environment, command tail, standard output and the console.
#include <windows.h>
// The platform interface has a CreateFile of its own; the Win32 one is called by its wide name.
#undef CreateFile

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

#include "platform/host_platform.h"
#include "platform/win32_platform.h"
#include "platform/win32_terminal.h"

namespace ndr {
namespace {

struct Win32Mapping {
  DWORD win32_error;
  ErrorCode code;
};

constexpr DWORD kErrorDiskQuotaExceeded = 1295;  // not in every SDK's headers

// An error missing here is taken for a device fault (kDeviceIoError): ERROR_WRITE_FAULT,
// ERROR_READ_FAULT, ERROR_GEN_FAILURE, ERROR_NOT_READY, ERROR_CRC, ERROR_NOT_ENOUGH_MEMORY and
// the like.
// clang-format off
constexpr Win32Mapping kWin32Mappings[] = {
  // Win32 error                  module error
  {ERROR_FILE_NOT_FOUND,          ErrorCode::kPathNotFound},
  {ERROR_PATH_NOT_FOUND,          ErrorCode::kPathNotFound},         // a directory is missing
  {ERROR_INVALID_DRIVE,           ErrorCode::kPathNotFound},
  {ERROR_INVALID_NAME,            ErrorCode::kPathNotFound},         // DOS said "path not found"
  {ERROR_BAD_PATHNAME,            ErrorCode::kPathNotFound},
  {ERROR_DIRECTORY,               ErrorCode::kPathNotFound},
  {ERROR_FILENAME_EXCED_RANGE,    ErrorCode::kPathNotFound},
  {ERROR_BAD_NETPATH,             ErrorCode::kPathNotFound},
  {ERROR_BAD_NET_NAME,            ErrorCode::kPathNotFound},
  {ERROR_TOO_MANY_OPEN_FILES,     ErrorCode::kTooManyFiles},
  {ERROR_ACCESS_DENIED,           ErrorCode::kPathFileAccessError},  // also a directory opened
  {ERROR_WRITE_PROTECT,           ErrorCode::kPathFileAccessError},
  {ERROR_CANNOT_MAKE,             ErrorCode::kPathFileAccessError},
  {ERROR_FILE_EXISTS,             ErrorCode::kPathFileAccessError},
  {ERROR_ALREADY_EXISTS,          ErrorCode::kPathFileAccessError},
  {ERROR_INVALID_HANDLE,          ErrorCode::kPathFileAccessError},
  {ERROR_SHARING_VIOLATION,       ErrorCode::kPermissionDenied},     // another program's share mode
  {ERROR_LOCK_VIOLATION,          ErrorCode::kPermissionDenied},     // another program's lock
  {ERROR_USER_MAPPED_FILE,        ErrorCode::kPermissionDenied},     // mapped by another program
  {ERROR_DISK_FULL,               ErrorCode::kDiskFull},
  {ERROR_HANDLE_DISK_FULL,        ErrorCode::kDiskFull},
  {kErrorDiskQuotaExceeded,       ErrorCode::kDiskFull},
  {ERROR_FILE_TOO_LARGE,          ErrorCode::kDiskFull},
};
// clang-format on

constexpr DWORD kShareWithOthers = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A file being written: another run that opened it for writing as well would tear it.
constexpr DWORD kShareWhileWriting = FILE_SHARE_READ;

// Opens through the wide API; the DOS path's bytes are OEM text. Files are read and written in
// ascending order: told so, the cache (and a share's client) fetches ahead in larger pieces.
HANDLE OpenPath(const std::wstring& path, DWORD access, DWORD disposition,
                DWORD share = kShareWithOthers) {
  return ::CreateFileW(HostCallPath(path).c_str(), access, share, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Nothing when the handle cannot tell (a device, a file system without file indexes).
std::optional<FileIdentity> IdentityOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) {
    return std::nullopt;
  }
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The path of the disk file among `inputs` (DOS paths) that is the file `identity`, under
// whatever name or link; empty when none is. An input that does not exist is none. Each is looked
// at without asking for any access, so nothing can be created and no sharing refuses.
std::wstring InputReachedAs(std::span<const std::string> inputs,
                            const std::optional<FileIdentity>& identity) {
  if (!identity.has_value()) return {};
  for (const std::string& input : inputs) {
    std::wstring path = WideFromOem(input);
    HANDLE look =
        OpenPath(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, kShareWithOthers | FILE_SHARE_DELETE);
    if (look == INVALID_HANDLE_VALUE) continue;
    const std::optional<FileIdentity> found = IdentityOf(look);
    CloseHandle(look);
    if (found.has_value() && found->volume_serial == identity->volume_serial &&
        found->file_index == identity->file_index) {
      return path;
    }
  }
  return {};
}

// Only a disk file has a state worth comparing; a device changes as it is read. Nothing known
// when the file system cannot tell.
FileStamp StampFrom(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO times{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) {
    return {};
  }
  return {true,
          info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
          static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow),
          times.LastWriteTime.QuadPart,
          times.ChangeTime.QuadPart};
}

OVERLAPPED At(std::int64_t offset_bytes) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset_bytes) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset_bytes) >> 32);
  return at;
}

// Locks. Under SHARE a DOS program locks the records it is changing; another program's exclusive
// lock on any part of the file refuses the open, as on the other hosts, rather than failing some
// later read. The probe holds a shared lock on the whole file for the moment of the test only.
bool LockedByAnotherProgram(HANDLE file) {
  OVERLAPPED whole = At(0);
  constexpr DWORD kAll = std::numeric_limits<DWORD>::max();
  if (LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, kAll, kAll, &whole)) {
    UnlockFileEx(file, 0, kAll, kAll, &whole);
    return false;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION;
}

// Refuses a freshly opened disk file that another program has locked; closes it then. `disk`
// tells whether it is a disk file (not a device such as NUL or CON).
ErrorCode VetOpenedFile(HANDLE file, bool& disk) {
  disk = GetFileType(file) == FILE_TYPE_DISK;
  if (disk && LockedByAnotherProgram(file)) {
    CloseHandle(file);
    return ErrorCode::kPermissionDenied;
  }
  return ErrorCode::kNone;
}

}  // namespace

std::string HostReason(std::uint32_t win32_error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, win32_error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason(text != nullptr ? std::wstring_view(text, length) : std::wstring_view());
  if (text != nullptr) LocalFree(text);
  // The system's text ends in a line end; the line has its own.
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' ||
                             reason.back() == L' ' || reason.back() == L'.')) {
    reason.pop_back();
  }
  if (reason.empty()) return "Windows error " + std::to_string(win32_error);
  return OemFromWide(reason);
}

std::wstring HostCallPath(const std::wstring& path) {
  constexpr std::wstring_view kVerbatim = L"\\\\?\\";
  constexpr std::wstring_view kDevice = L"\\\\.\\";
  if (path.starts_with(kVerbatim) || path.starts_with(kDevice)) return path;
  // The system's own reading of a path (the current directory, "." and "..", slashes, trailing
  // dots and blanks); past the prefix the system reads nothing more.
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return path;
  full.resize(written);
  const bool drive =
      full.size() >= 3 &&
      ((full[0] >= L'A' && full[0] <= L'Z') || (full[0] >= L'a' && full[0] <= L'z')) &&
      full[1] == L':' && full[2] == L'\\';
  if (drive) return std::wstring(kVerbatim) + full;
  if (full.starts_with(L"\\\\") && !full.starts_with(kVerbatim) && !full.starts_with(kDevice)) {
    return std::wstring(kVerbatim) + L"UNC" + full.substr(1);  // \\server\share
  }
  return path;  // a device (NUL, CON, COM1), which the prefix would make a file name
}

std::string DisplayPath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return OemFromWide(path);
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return OemFromWide(path);
  full.resize(written);
  return OemFromWide(full);
}

void DropInvalidStandardHandles() {
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) continue;
    // GetFileType knows every kind of handle, the console's included.
    SetLastError(ERROR_SUCCESS);
    if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE) {
      SetStdHandle(which, nullptr);
    }
  }
}

ErrorCode ErrorFromWin32Error(std::uint32_t win32_error) {
  if (win32_error == ERROR_SUCCESS) return ErrorCode::kNone;
  for (const Win32Mapping& mapping : kWin32Mappings) {
    if (mapping.win32_error == win32_error) return mapping.code;
  }
  return ErrorCode::kDeviceIoError;
}

std::wstring WideFromOem(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, text.data(), length);
  return text;
}

std::string OemFromWide(std::wstring_view text) {
  if (text.empty()) return {};
  // No best fit: a look-alike (A with macron for A, a full-width stop for a dot) would name
  // another file. What the code page lacks becomes its default character, '?'.
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr,
                                         0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(), size, bytes.data(), length,
                      nullptr, nullptr);
  return bytes;
}

std::optional<char32_t> FirstCharacterNotInOem(std::wstring_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const bool pair =
        IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]);
    const int units = pair ? 2 : 1;
    char bytes[8];
    BOOL used_default = FALSE;
    const int length = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data() + i, units,
                                           bytes, sizeof bytes, nullptr, &used_default);
    if (length == 0 || used_default) {
      if (!pair) return static_cast<char32_t>(text[i]);
      return 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) +
             (static_cast<char32_t>(text[i + 1]) - 0xDC00);
    }
    i += static_cast<std::size_t>(units);
  }
  return std::nullopt;
}

std::string ReasonNotInOem(char32_t character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  return std::string(code) + ", which code page " + std::to_string(GetOEMCP()) + " cannot hold";
}

std::wstring CommandTailFromCommandLine(std::wstring_view command_line) {
  std::size_t end = 0;
  bool quoted = false;
  for (; end < command_line.size(); ++end) {
    const wchar_t c = command_line[end];
    if (c == L'"') {
      quoted = !quoted;
    } else if (!quoted && (c == L' ' || c == L'\t')) {
      break;
    }
  }
  std::wstring tail(command_line.substr(end));
  const std::size_t carriage_return = tail.find(L'\r');
  if (carriage_return != std::wstring::npos) tail.resize(carriage_return);
  return tail;
}

std::optional<std::wstring> LookUpEnvironmentBlock(const wchar_t* block, std::string_view name) {
  if (block == nullptr) return std::nullopt;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::wstring_view wide_entry(entry);
    entry += wide_entry.size() + 1;
    // Compared in the module's bytes, as the value will be given; no look-alike is the name.
    const std::size_t equals = wide_entry.find(L'=', 1);
    if (equals == std::wstring_view::npos) continue;
    if (OemFromWide(wide_entry.substr(0, equals)) == name) {
      return std::wstring(wide_entry.substr(equals + 1));
    }
  }
  return std::nullopt;
}

Win32Platform::Win32Platform(std::string command_tail)
    : command_tail_(std::move(command_tail)), terminal_(MakeWin32Terminal()) {}

Win32Platform::~Win32Platform() { CloseAll(); }

FileHandle Win32Platform::Adopt(void* file, std::wstring path) {
  OpenFile opened{file, std::move(path)};
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].file == nullptr) {
      files_[i] = std::move(opened);
      return static_cast<FileHandle>(i + 1);
    }
  }
  files_.push_back(std::move(opened));
  return static_cast<FileHandle>(files_.size());
}

Win32Platform::OpenFile* Win32Platform::SlotOf(FileHandle handle) {
  if (handle < 1 || static_cast<std::size_t>(handle) > files_.size()) return nullptr;
  OpenFile& file = files_[static_cast<std::size_t>(handle - 1)];
  return file.file == nullptr ? nullptr : &file;
}

void* Win32Platform::FileOf(FileHandle handle) {
  const OpenFile* file = SlotOf(handle);
  return file == nullptr ? nullptr : file->file;
}

std::string Win32Platform::HostPathOf(FileHandle handle) {
  const OpenFile* file = SlotOf(handle);
  return file == nullptr ? std::string() : DisplayPath(file->path);
}

Status Win32Platform::FailedOn(FileHandle handle, std::string operation) {
  const DWORD failure = GetLastError();
  return Failure(ErrorFromWin32Error(failure), std::move(operation), HostPathOf(handle),
                 HostReason(failure));
}

Status Win32Platform::OpenRecordFile(std::string_view dos_path, FileAccess access,
                                     OpenedFile& opened) {
  std::wstring path = WideFromOem(dos_path);
  const DWORD wanted = access == FileAccess::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  HANDLE file = OpenPath(path, wanted, OPEN_ALWAYS);
  // OPEN_ALWAYS tells an existing file by ERROR_ALREADY_EXISTS, a new one by nothing.
  const bool created = file != INVALID_HANDLE_VALUE && GetLastError() != ERROR_ALREADY_EXISTS;
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD refused = GetLastError();
    // Only a refusal of write access falls back; a sharing violation is another program's say.
    if (refused != ERROR_ACCESS_DENIED && refused != ERROR_WRITE_PROTECT) {
      return Failure(ErrorFromWin32Error(refused), "open", DisplayPath(path), HostReason(refused));
    }
    file = OpenPath(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD failure = GetLastError();
      // A missing file that could not be created is an access error, not a missing path.
      const DWORD reported = failure == ERROR_FILE_NOT_FOUND ? refused : failure;
      return Failure(ErrorFromWin32Error(reported),
                     failure == ERROR_FILE_NOT_FOUND ? "create" : "open", DisplayPath(path),
                     HostReason(reported));
    }
  }
  bool disk = false;
  const ErrorCode code = VetOpenedFile(file, disk);
  if (code != ErrorCode::kNone) {
    return Failure(code, "open", DisplayPath(path), std::string(kReasonLockedByAnotherProgram));
  }
  opened.stamp = StampFrom(file);
  opened.handle = Adopt(file, std::move(path));
  opened.created = created;
  return {};
}

Status Win32Platform::CreateFile(std::string_view dos_path, std::span<const std::string> inputs,
                                 FileHandle& handle) {
  // Not CREATE_ALWAYS: that would empty a file before the lock probe, and it refuses a hidden
  // file that DOS would have replaced.
  std::wstring path = WideFromOem(dos_path);
  HANDLE file = OpenPath(path, GENERIC_WRITE, OPEN_ALWAYS, kShareWhileWriting);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD refused = GetLastError();
    // Our own input, held open for writing, refuses the share mode too: that is no other
    // program's lock. Looked at without asking for any access, so nothing can be created.
    if (refused == ERROR_SHARING_VIOLATION) {
      HANDLE look =
          OpenPath(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, kShareWithOthers | FILE_SHARE_DELETE);
      if (look != INVALID_HANDLE_VALUE) {
        const std::wstring input = InputReachedAs(inputs, IdentityOf(look));
        CloseHandle(look);
        if (!input.empty()) {
          return Failure(ErrorCode::kPathFileAccessError, "create", DisplayPath(path),
                         ReasonSameFileAsInput(DisplayPath(input)));
        }
      }
    }
    return Failure(ErrorFromWin32Error(refused), "create", DisplayPath(path), HostReason(refused));
  }
  bool disk = false;
  const ErrorCode code = VetOpenedFile(file, disk);
  if (code != ErrorCode::kNone) {
    return Failure(code, "create", DisplayPath(path), std::string(kReasonLockedByAnotherProgram));
  }
  if (const std::wstring input = InputReachedAs(inputs, IdentityOf(file)); !input.empty()) {
    CloseHandle(file);
    return Failure(ErrorCode::kPathFileAccessError, "create", DisplayPath(path),
                   ReasonSameFileAsInput(DisplayPath(input)));
  }
  if (disk && !SetEndOfFile(file)) {  // a fresh handle stands at offset 0
    const DWORD failure = GetLastError();
    CloseHandle(file);
    return Failure(ErrorFromWin32Error(failure), "create", DisplayPath(path), HostReason(failure));
  }
  handle = Adopt(file, std::move(path));
  return {};
}

Status Win32Platform::FileLength(FileHandle handle, std::int64_t& length_bytes) {
  HANDLE file = FileOf(handle);
  if (file == nullptr) return Failure(ErrorCode::kIllegalFunctionCall);
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    length_bytes = 0;  // a device has no length
    return {};
  }
  if (!GetFileSizeEx(file, &size)) return FailedOn(handle, "find the length of");
  length_bytes = size.QuadPart;
  return {};
}

Status Win32Platform::StampOf(FileHandle handle, FileStamp& stamp) {
  HANDLE file = FileOf(handle);
  if (file == nullptr) return Failure(ErrorCode::kIllegalFunctionCall);
  stamp = StampFrom(file);
  return {};
}

Status Win32Platform::ReadAt(FileHandle handle, std::int64_t offset_bytes,
                             std::span<std::uint8_t> buffer, std::size_t& got_bytes) {
  got_bytes = 0;
  HANDLE file = FileOf(handle);
  if (file == nullptr || offset_bytes < 0) return Failure(ErrorCode::kIllegalFunctionCall);
  while (got_bytes < buffer.size()) {
    const std::size_t left = buffer.size() - got_bytes;
    const DWORD want =
        static_cast<DWORD>(std::min<std::size_t>(left, std::numeric_limits<DWORD>::max()));
    OVERLAPPED at = At(offset_bytes + static_cast<std::int64_t>(got_bytes));
    DWORD n = 0;
    if (!ReadFile(file, buffer.data() + got_bytes, want, &n, &at)) {
      const DWORD failure = GetLastError();
      if (failure == ERROR_HANDLE_EOF) break;
      SetLastError(failure);
      return FailedOn(handle, "read");
    }
    if (n == 0) break;  // end of file
    got_bytes += n;
  }
  return {};
}

Status Win32Platform::WriteAt(FileHandle handle, std::int64_t offset_bytes,
                              std::span<const std::uint8_t> bytes) {
  HANDLE file = FileOf(handle);
  if (file == nullptr || offset_bytes < 0) return Failure(ErrorCode::kIllegalFunctionCall);
  std::size_t done_bytes = 0;
  while (done_bytes < bytes.size()) {
    const std::size_t left = bytes.size() - done_bytes;
    const DWORD want =
        static_cast<DWORD>(std::min<std::size_t>(left, std::numeric_limits<DWORD>::max()));
    OVERLAPPED at = At(offset_bytes + static_cast<std::int64_t>(done_bytes));
    DWORD n = 0;
    if (!WriteFile(file, bytes.data() + done_bytes, want, &n, &at)) {
      return FailedOn(handle, "write");
    }
    if (n == 0) {  // the device takes no more
      SetLastError(ERROR_DISK_FULL);
      return FailedOn(handle, "write");
    }
    done_bytes += n;
  }
  return {};
}

Status Win32Platform::Close(FileHandle handle) {
  OpenFile* slot = SlotOf(handle);
  if (slot == nullptr) return Failure(ErrorCode::kIllegalFunctionCall);
  const OpenFile file = std::exchange(*slot, OpenFile());
  if (!CloseHandle(file.file)) {
    const DWORD failure = GetLastError();
    return Failure(ErrorFromWin32Error(failure), "close", DisplayPath(file.path),
                   HostReason(failure));
  }
  return {};
}

void Win32Platform::CloseAll() {
  for (const OpenFile& file : files_) {
    if (file.file != nullptr) CloseHandle(file.file);
  }
  files_.clear();
}

std::optional<std::wstring> Win32Platform::WideEnvironment(std::string_view name) {
  wchar_t* block = GetEnvironmentStringsW();
  std::optional<std::wstring> value = LookUpEnvironmentBlock(block, name);
  if (block != nullptr) FreeEnvironmentStringsW(block);
  return value;
}

std::optional<std::string> Win32Platform::Environment(std::string_view name) {
  const std::optional<std::wstring> value = WideEnvironment(name);
  if (!value.has_value()) return std::nullopt;
  return OemFromWide(*value);
}

std::string Win32Platform::EnvironmentLoss(std::string_view name) {
  const std::optional<std::wstring> value = WideEnvironment(name);
  if (!value.has_value()) return {};
  const std::optional<char32_t> lost = FirstCharacterNotInOem(*value);
  return lost.has_value() ? ReasonNotInOem(*lost) : std::string();
}

std::string Win32Platform::CommandTail() { return command_tail_; }

void Win32Platform::WriteStandardOutput(std::string_view bytes) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  std::size_t done_bytes = 0;
  while (done_bytes < bytes.size()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(
        std::min<std::size_t>(bytes.size() - done_bytes, std::numeric_limits<DWORD>::max()));
    if (!WriteFile(output, bytes.data() + done_bytes, want, &n, nullptr) || n == 0) {
      return;  // nowhere left to report it
    }
    done_bytes += n;
  }
}

void Win32Platform::WriteStandardError(std::string_view bytes) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  std::size_t done_bytes = 0;
  while (done_bytes < bytes.size()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(
        std::min<std::size_t>(bytes.size() - done_bytes, std::numeric_limits<DWORD>::max()));
    if (!WriteFile(error, bytes.data() + done_bytes, want, &n, nullptr) || n == 0) return;
    done_bytes += n;
  }
}

void Win32Platform::Exit(int exit_code) { std::exit(exit_code); }

std::unique_ptr<Platform> MakeHostPlatform(int /*argc*/, char** /*argv*/) {
  DropInvalidStandardHandles();
  // The raw command line: the C runtime's argv has lost the blanks and quotes a DOS tail keeps.
  return std::make_unique<Win32Platform>(
      OemFromWide(CommandTailFromCommandLine(GetCommandLineW())));
}

}  // namespace ndr

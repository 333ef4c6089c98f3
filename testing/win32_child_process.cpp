// Child processes on Windows: CreateProcess with the null device as input, both outputs through
// pipes, and an environment block made of the request alone.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/win32_console_child.h"

namespace ndr::testing {
namespace {

std::mutex g_starting_children;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": Win32 error " + std::to_string(GetLastError()));
}

// The test's texts are ASCII or UTF-8; the child gets them as UTF-16.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// One word of a command line, quoted so that the C runtime's argv gives it back unchanged.
void AppendQuoted(std::wstring& line, const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += word;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void Reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Takes what waits in the pipe without blocking; false once the pipe is closed and empty.
bool TakeWaiting(HANDLE pipe, std::string& sink) {
  if (pipe == nullptr) return false;
  DWORD waiting = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) return false;
  char buffer[4096];
  while (waiting > 0) {
    DWORD n = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(waiting, sizeof buffer), &n, nullptr) || n == 0) {
      return false;
    }
    sink.append(buffer, n);
    waiting -= n;
  }
  return true;
}

// Reads both pipes to their end. Under Wine a write end can outlive the child (its console host,
// a sibling started at the same moment); a read that waited for that end could wait forever, so
// once the child has ended for a few seconds what the pipes hold is all there will be.
void ReadUntilEnded(HANDLE process, HANDLE output, HANDLE error, ChildResult& result) {
  constexpr ULONGLONG kGraceMs = 5000;
  ULONGLONG ended_at = 0;
  for (;;) {
    const bool output_open = TakeWaiting(output, result.standard_output);
    const bool error_open = TakeWaiting(error, result.standard_error);
    if (!output_open && !error_open) return;
    if (WaitForSingleObject(process, 2) != WAIT_OBJECT_0) continue;
    if (ended_at == 0) ended_at = GetTickCount64();
    if (GetTickCount64() - ended_at > kGraceMs) {
      TakeWaiting(output, result.standard_output);
      TakeWaiting(error, result.standard_error);
      return;
    }
    Sleep(2);
  }
}

// The program resolved here, so that the child's working directory has no say in which program
// runs; its command line, and its environment block made of the request alone.
struct ChildLaunch {
  std::wstring program;
  std::wstring command_line;
  std::wstring environment;
  std::wstring directory;
};

ChildLaunch LaunchOf(const ChildRequest& request) {
  ChildLaunch launch;
  const std::wstring given = Wide(request.program);
  launch.program.assign(MAX_PATH, L'\0');
  const DWORD length = GetFullPathNameW(given.c_str(), MAX_PATH, launch.program.data(), nullptr);
  if (length == 0 || length >= MAX_PATH) Fail("GetFullPathName " + request.program);
  launch.program.resize(length);

  AppendQuoted(launch.command_line, launch.program);
  for (const std::string& argument : request.arguments) {
    launch.command_line += L' ';
    AppendQuoted(launch.command_line, Wide(argument));
  }
  for (const auto& [name, value] : request.environment) {
    launch.environment += Wide(name + "=" + value);
    launch.environment += L'\0';
  }
  launch.environment += L'\0';
  if (request.environment.empty()) launch.environment += L'\0';
  launch.directory = Wide(request.working_directory);
  return launch;
}

}  // namespace

ChildResult RunChild(const ChildRequest& request) {
  ChildLaunch launch = LaunchOf(request);
  // A child inherits every inheritable handle of this process: while one thread starts a child,
  // another's must not, or each would hold the other's pipes open.
  std::unique_lock<std::mutex> starting(g_starting_children);
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle output_read, output_write, error_read, error_write;
  if (!CreatePipe(output_read.out(), output_write.out(), &inheritable, 0) ||
      !CreatePipe(error_read.out(), error_write.out(), &inheritable, 0)) {
    Fail("CreatePipe");
  }
  SetHandleInformation(output_read.get(), HANDLE_FLAG_INHERIT, 0);
  if (request.output_reader_gone) output_read.Reset();
  SetHandleInformation(error_read.get(), HANDLE_FLAG_INHERIT, 0);
  OwnedHandle null_input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr));
  if (null_input.get() == INVALID_HANDLE_VALUE) Fail("open NUL");

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_input.get();
  startup.hStdOutput = output_write.get();
  startup.hStdError = error_write.get();
  HANDLE* const standard[] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
  for (const int closed : request.closed_standard_files) *standard[closed] = nullptr;
  PROCESS_INFORMATION process{};
  ChildResult result;
  // A child without some standard handle gets no console at all: a console of its own would
  // stand in for the missing handles (Wine does so), and no key would ever answer its prompt.
  const DWORD console = request.closed_standard_files.empty() ? CREATE_NO_WINDOW : DETACHED_PROCESS;
  if (!CreateProcessW(launch.program.c_str(), launch.command_line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT | console, launch.environment.data(),
                      launch.directory.empty() ? nullptr : launch.directory.c_str(), &startup,
                      &process)) {
    result.exit_code = 127;
    result.standard_error =
        "cannot execute the program: Win32 error " + std::to_string(GetLastError()) + "\n";
    return result;
  }
  OwnedHandle process_handle(process.hProcess);
  OwnedHandle thread_handle(process.hThread);
  if (request.started) request.started(static_cast<int>(process.dwProcessId));
  // Our copies of the write ends must go, or the reads would never see the end of the pipes.
  output_write.Reset();
  error_write.Reset();
  null_input.Reset();
  starting.unlock();

  ReadUntilEnded(process_handle.get(), output_read.get(), error_read.get(), result);
  if (WaitForSingleObject(process_handle.get(), INFINITE) != WAIT_OBJECT_0) Fail("wait");
  DWORD status = 0;
  if (!GetExitCodeProcess(process_handle.get(), &status)) Fail("GetExitCodeProcess");
  // An unhandled exception ends a process with its NTSTATUS, the nearest thing to a signal.
  if (status >= 0xC0000000u) {
    result.signal = static_cast<int>(status);
  } else {
    result.exit_code = static_cast<int>(status);
  }
  return result;
}

HiddenConsoleResult RunOnHiddenConsole(const ChildRequest& request, int timeout_ms) {
  ChildLaunch launch = LaunchOf(request);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Nothing inherited and no standard handles given: the child's are its new console's.
  if (!CreateProcessW(launch.program.c_str(), launch.command_line.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, launch.environment.data(),
                      launch.directory.empty() ? nullptr : launch.directory.c_str(), &startup,
                      &process)) {
    Fail("CreateProcess " + request.program);
  }
  OwnedHandle process_handle(process.hProcess);
  OwnedHandle thread_handle(process.hThread);
  HiddenConsoleResult result;
  if (WaitForSingleObject(process_handle.get(), static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0) {
    result.timed_out = true;
    TerminateProcess(process_handle.get(), 1);
    WaitForSingleObject(process_handle.get(), INFINITE);
    return result;
  }
  DWORD status = 0;
  if (!GetExitCodeProcess(process_handle.get(), &status)) Fail("GetExitCodeProcess");
  result.exit_code = static_cast<int>(status);
  return result;
}

bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace ndr::testing

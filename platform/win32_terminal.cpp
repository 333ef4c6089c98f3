// The Windows console: drawing through the console's own control sequences, keys from its key
// events, modes put back at the program's end and when Ctrl+C, Ctrl+Break or a close ends it.
#include "platform/win32_terminal.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <memory>

#include "platform/keyboard.h"
#include "platform/terminal.h"

namespace ndr {
namespace {

// Process-wide, like the saved terminal modes on POSIX: the control handler cannot carry an
// object.
DWORD g_saved_input_mode = 0;
DWORD g_saved_output_mode = 0;
bool g_input_mode_changed = false;
bool g_output_mode_changed = false;
bool g_drew = false;
bool g_control_handler_installed = false;
// While the fatal prompt waits, Ctrl+C and Ctrl+Break are its key press: the control handler,
// on a thread of its own, wakes the wait through this event.
std::atomic<bool> g_prompt_waiting{false};
HANDLE g_prompt_key = nullptr;

HANDLE Input() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE Output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

void WriteWhole(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;  // a screen that cannot be drawn on is not worth ending the program for
    }
    bytes.remove_prefix(written);
  }
}

// The console takes UTF-16; the screen sends UTF-8 glyphs and control sequences.
void WriteConsoleText(std::string_view bytes) {
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), length);
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    if (!WriteConsoleW(Output(), text.data() + done, static_cast<DWORD>(text.size() - done),
                       &written, nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

void RestoreInputMode() {
  if (g_input_mode_changed) {
    SetConsoleMode(Input(), g_saved_input_mode);
    g_input_mode_changed = false;
  }
}

void RestoreNow() {
  if (g_drew) {
    if (IsConsole(Output())) {
      WriteConsoleText("\x1b[0m");
    } else {
      WriteWhole(Output(), "\x1b[0m");
    }
    g_drew = false;
  }
  RestoreInputMode();
  if (g_output_mode_changed) {
    SetConsoleMode(Output(), g_saved_output_mode);
    g_output_mode_changed = false;
  }
}

// Ctrl+C, Ctrl+Break, a closed console window, a logoff or shutdown: the modes go back, then the
// next handler (in the end the system's) ends the process as it would have. At the fatal prompt
// Ctrl+C and Ctrl+Break answer it instead: the run has failed already, and the system's end
// would give the Ctrl+C status (which "if errorlevel 1" misses) in place of 255.
BOOL WINAPI OnControlEvent(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && g_prompt_waiting.load()) {
    SetEvent(g_prompt_key);
    return TRUE;
  }
  RestoreNow();
  return FALSE;
}

void InstallExitHook() {
  if (g_control_handler_installed) return;
  g_control_handler_installed = true;
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

// The console's own handling of control sequences, from Windows 10 on.
void EnableSequences() {
  if (g_output_mode_changed || !GetConsoleMode(Output(), &g_saved_output_mode)) return;
  InstallExitHook();
  if (SetConsoleMode(Output(), g_saved_output_mode | ENABLE_PROCESSED_OUTPUT |
                                   ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    g_output_mode_changed = true;
  }
}

// Redirected input, a pipe or a file: what is there, without waiting past `wait_ms`.
InputRead ReadRedirected(std::size_t max_bytes, int wait_ms) {
  InputRead result;
  HANDLE input = Input();
  if (GetFileType(input) == FILE_TYPE_PIPE) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
        result.ended = true;  // the writer has gone
        return result;
      }
      if (available > 0) break;
      if (wait_ms >= 0 && GetTickCount64() - start >= static_cast<ULONGLONG>(wait_ms)) {
        return result;
      }
      Sleep(1);
    }
  }
  result.bytes.resize(max_bytes);
  DWORD got = 0;
  if (!ReadFile(input, result.bytes.data(), static_cast<DWORD>(max_bytes), &got, nullptr) ||
      got == 0) {
    result.ended = true;
  }
  result.bytes.resize(got);
  return result;
}

KeyModifiers ModifiersOf(DWORD control_state) {
  KeyModifiers modifiers;
  modifiers.shift = (control_state & SHIFT_PRESSED) != 0;
  modifiers.ctrl = (control_state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  modifiers.alt = (control_state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  return modifiers;
}

// Reads the console events that are waiting and queues the PC keys of the key presses.
void TakeConsoleKeys(std::deque<std::string>& keys) {
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(Input(), &waiting) && waiting > 0) {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(Input(), records, 64, &got) || got == 0) return;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
      if (!event.bKeyDown) continue;
      const std::string key = PcKeyFromKeyEvent(event.wVirtualKeyCode, event.wVirtualScanCode,
                                                static_cast<char16_t>(event.uChar.UnicodeChar),
                                                ModifiersOf(event.dwControlKeyState));
      if (key.empty()) continue;
      for (WORD n = 0; n < std::max<WORD>(event.wRepeatCount, 1); ++n) keys.push_back(key);
    }
  }
}

// Keys from console key events.
class Win32ConsoleKeyboard final : public Keyboard {
 public:
  std::string PollKey() override {
    if (keys_.empty()) TakeConsoleKeys(keys_);
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

  void AwaitInput() override {
    while (keys_.empty()) {
      if (WaitForSingleObject(Input(), INFINITE) != WAIT_OBJECT_0) return;
      TakeConsoleKeys(keys_);
    }
  }

 private:
  std::deque<std::string> keys_;
};

// The prompt's wait: one key press, or Ctrl+C or Ctrl+Break through the control handler.
void WaitForPromptKey(HANDLE input) {
  const HANDLE waits[] = {input, g_prompt_key};
  const DWORD wait_count = g_prompt_key != nullptr ? 2 : 1;
  for (;;) {
    const DWORD woken = WaitForMultipleObjects(wait_count, waits, FALSE, INFINITE);
    if (woken != WAIT_OBJECT_0) return;  // Ctrl+C, Ctrl+Break, or a wait that failed
    // Only what is waiting is read, so that the read never blocks past a Ctrl+C.
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input, &waiting)) return;
    if (waiting == 0) continue;
    INPUT_RECORD record{};
    DWORD n = 0;
    if (!ReadConsoleInputW(input, &record, 1, &n)) return;
    if (n == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !IsModifierKey(record.Event.KeyEvent.wVirtualKeyCode)) {
      return;
    }
  }
}

class Win32Terminal final : public Terminal {
 public:
  // A console started without a window (CREATE_NO_WINDOW, as front ends start console programs)
  // takes no keys from anyone: the fatal prompt would wait forever.
  bool InputIsTerminal() override {
    return ConsoleTakesKeys(IsConsole(Input()), GetConsoleWindow() != nullptr);
  }
  bool OutputIsTerminal() override { return IsConsole(Output()); }

  void WriteBytes(std::string_view bytes) override {
    if (bytes.empty()) return;
    InstallExitHook();
    g_drew = true;
    if (IsConsole(Output())) {
      EnableSequences();
      WriteConsoleText(bytes);
    } else {
      WriteWhole(Output(), bytes);
    }
  }

  void EnterRawMode() override {
    if (g_input_mode_changed || !GetConsoleMode(Input(), &g_saved_input_mode)) return;
    InstallExitHook();
    // Keys one by one, no echo; Ctrl+C still ends the program, as Ctrl+Break does on DOS.
    if (SetConsoleMode(Input(), ENABLE_PROCESSED_INPUT)) g_input_mode_changed = true;
  }

  void RestoreModes() override { RestoreNow(); }

  InputRead ReadInput(std::size_t max_bytes, int wait_ms) override {
    if (max_bytes == 0) return {};
    if (!IsConsole(Input())) return ReadRedirected(max_bytes, wait_ms);
    // The console's characters; extended keys come through the console keyboard instead.
    InputRead result;
    const DWORD wait = wait_ms < 0 ? INFINITE : static_cast<DWORD>(wait_ms);
    if (WaitForSingleObject(Input(), wait) != WAIT_OBJECT_0) return result;
    std::deque<std::string> keys;
    TakeConsoleKeys(keys);
    for (const std::string& key : keys) {
      if (key.size() == 1 && result.bytes.size() < max_bytes) result.bytes += key;
    }
    return result;
  }

  void DiscardTypeAhead() override {
    if (IsConsole(Input())) FlushConsoleInputBuffer(Input());
  }

  // Redirected input has no key events: its bytes are keys, decoded as on every host.
  std::unique_ptr<Keyboard> ConsoleKeyboard() override {
    if (!IsConsole(Input())) return nullptr;
    return std::make_unique<Win32ConsoleKeyboard>();
  }

  void WaitForKeyPress() override {
    HANDLE input = Input();
    if (!IsConsole(input)) return;
    if (g_prompt_key == nullptr) g_prompt_key = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_prompt_key != nullptr) ResetEvent(g_prompt_key);
    InstallExitHook();
    // First in line while the prompt waits: a handler added after ours (the run's interrupts)
    // would take Ctrl+C for itself.
    SetConsoleCtrlHandler(OnControlEvent, FALSE);
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
    g_prompt_waiting.store(true);
    const bool was_raw = g_input_mode_changed;
    EnterRawMode();
    FlushConsoleInputBuffer(input);
    WaitForPromptKey(input);
    g_prompt_waiting.store(false);
    // The key's release, and any repeat, must not reach the shell.
    FlushConsoleInputBuffer(input);
    if (!was_raw) RestoreInputMode();
  }
};

struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

struct ExtendedKey {
  std::uint16_t scan_code;  // make code of the key
  ScanCodes codes;          // what the PC BIOS gives for it, per modifier
};

// clang-format off
constexpr ExtendedKey kExtendedKeys[] = {
  // key   plain shift  ctrl   alt
  {0x48, {0x48, 0x48, 0x8D, 0x98}},  // Up
  {0x50, {0x50, 0x50, 0x91, 0xA0}},  // Down
  {0x4D, {0x4D, 0x4D, 0x74, 0x9D}},  // Right
  {0x4B, {0x4B, 0x4B, 0x73, 0x9B}},  // Left
  {0x47, {0x47, 0x47, 0x77, 0x97}},  // Home
  {0x4F, {0x4F, 0x4F, 0x75, 0x9F}},  // End
  {0x49, {0x49, 0x49, 0x84, 0x99}},  // PgUp
  {0x51, {0x51, 0x51, 0x76, 0xA1}},  // PgDn
  {0x52, {0x52, 0x52, 0x92, 0xA2}},  // Insert
  {0x53, {0x53, 0x53, 0x93, 0xA3}},  // Delete
  {0x3B, {0x3B, 0x54, 0x5E, 0x68}},  // F1
  {0x3C, {0x3C, 0x55, 0x5F, 0x69}},  // F2
  {0x3D, {0x3D, 0x56, 0x60, 0x6A}},  // F3
  {0x3E, {0x3E, 0x57, 0x61, 0x6B}},  // F4
  {0x3F, {0x3F, 0x58, 0x62, 0x6C}},  // F5
  {0x40, {0x40, 0x59, 0x63, 0x6D}},  // F6
  {0x41, {0x41, 0x5A, 0x64, 0x6E}},  // F7
  {0x42, {0x42, 0x5B, 0x65, 0x6F}},  // F8
  {0x43, {0x43, 0x5C, 0x66, 0x70}},  // F9
  {0x44, {0x44, 0x5D, 0x67, 0x71}},  // F10
  {0x57, {0x85, 0x87, 0x89, 0x8B}},  // F11
  {0x58, {0x86, 0x88, 0x8A, 0x8C}},  // F12
};
// clang-format on

constexpr std::uint16_t kTabScanCode = 0x0F;

std::string Extended(std::uint8_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

}  // namespace

bool ConsoleTakesKeys(bool input_is_console, bool console_has_window) {
  return input_is_console && console_has_window;
}

bool IsModifierKey(std::uint16_t virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return true;
    default:
      return false;
  }
}

constexpr std::uint16_t kSpaceScanCode = 0x39;

std::string PcKeyFromKeyEvent(std::uint16_t virtual_key, std::uint16_t scan_code,
                              char16_t character, KeyModifiers modifiers) {
  if (IsModifierKey(virtual_key)) return {};
  if (character == 0) {
    for (const ExtendedKey& key : kExtendedKeys) {
      if (key.scan_code != scan_code) continue;
      if (modifiers.ctrl) return Extended(key.codes.ctrl);
      if (modifiers.alt) return Extended(key.codes.alt);
      if (modifiers.shift) return Extended(key.codes.shift);
      return Extended(key.codes.plain);
    }
    return {};
  }
  if (scan_code == kTabScanCode && character == u'\t') {
    if (modifiers.ctrl) return Extended(0x94);
    if (modifiers.alt) return Extended(0xA5);
    if (modifiers.shift) return Extended(kTabScanCode);
    return "\t";
  }
  // Alt with a typing key gives the key's scan code; the digit row has codes of its own. AltGr
  // (Ctrl and Alt together) types characters, and so does Alt+Space on a PC.
  if (modifiers.alt && !modifiers.ctrl && scan_code > 0 && scan_code < 0x40 &&
      scan_code != kSpaceScanCode) {
    if (scan_code >= 0x02 && scan_code <= 0x0D) return Extended(scan_code + 0x76);
    return Extended(static_cast<std::uint8_t>(scan_code));
  }
  const wchar_t wide = static_cast<wchar_t>(character);
  char byte = 0;
  BOOL lossy = FALSE;
  if (WideCharToMultiByte(CP_OEMCP, 0, &wide, 1, &byte, 1, nullptr, &lossy) != 1 || lossy) {
    return {};  // no such character in the code page: no key a PC could have sent
  }
  return std::string(1, byte);
}

std::unique_ptr<Terminal> MakeWin32Terminal() { return std::make_unique<Win32Terminal>(); }

}  // namespace ndr

// A small Windows program for the prompt tests: waits for a key as the fatal prompt does, on the
// console it was started with, while a thread answers once the wait has begun. Started on a
// console of its own (CREATE_NO_WINDOW), so the Ctrl+C it raises reaches no other program.
//
//   key_wait_probe key | ctrl-c | ctrl-break
//
// Writes one line on standard error. Exit 0: the wait ended, the process lives on, and the
// console's input mode is what it was; 77: this host cannot raise that event; 1: anything else.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/terminal.h"
#include "platform/win32_terminal.h"

namespace {

void Say(std::string_view line) {
  DWORD written = 0;
  const std::string text = std::string(line) + "\r\n";
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

[[noreturn]] void End(int code, std::string_view line) {
  Say(line);
  ExitProcess(static_cast<UINT>(code));
}

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

INPUT_RECORD KeyX() {
  INPUT_RECORD key{};
  key.EventType = KEY_EVENT;
  key.Event.KeyEvent.bKeyDown = TRUE;
  key.Event.KeyEvent.wRepeatCount = 1;
  key.Event.KeyEvent.wVirtualKeyCode = 'X';
  key.Event.KeyEvent.wVirtualScanCode = 0x2D;
  key.Event.KeyEvent.uChar.UnicodeChar = L'x';
  return key;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "";
  if (how != "key" && how != "ctrl-c" && how != "ctrl-break")
    End(1, "usage: key_wait_probe key|ctrl-c|ctrl-break");
  const HANDLE input = OpenConsole(L"CONIN$");
  const HANDLE output = OpenConsole(L"CONOUT$");
  DWORD before = 0;
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input, &before)) {
    End(1, "no console");
  }
  SetStdHandle(STD_INPUT_HANDLE, input);
  SetStdHandle(STD_OUTPUT_HANDLE, output);

  std::thread answer([&] {
    // The wait has begun once the input is in raw mode.
    DWORD mode = before;
    for (int tries = 0; GetConsoleMode(input, &mode) && mode == before; ++tries) {
      if (tries == 1000) End(1, "the wait never began");
      Sleep(10);
    }
    for (int tries = 0; tries < 1500; ++tries) {
      if (how == "ctrl-c" && tries == 0 && !GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        End(77, "this host raises no Ctrl+C event");
      }
      if (how == "ctrl-break" && tries == 0 && !GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
        End(77, "this host raises no Ctrl+Break event");
      }
      if (how == "key") {
        // Again and again: a key that came before the wait dropped the type-ahead is lost.
        const INPUT_RECORD key = KeyX();
        DWORD written = 0;
        WriteConsoleInputW(input, &key, 1, &written);
      }
      Sleep(10);
    }
    End(1, "the wait did not end");
  });
  answer.detach();

  const std::unique_ptr<ndr::Terminal> terminal = ndr::MakeWin32Terminal();
  terminal->WaitForKeyPress();
  DWORD after = 0;
  GetConsoleMode(input, &after);
  if (after != before) End(1, "the wait ended; the input mode is not what it was");
  End(0, "the wait ended; the input mode is what it was");
}

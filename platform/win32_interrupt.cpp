// Interrupts on Windows: Ctrl+C, Ctrl+Break and the console closing noted for the run, and the end
// that they give the process.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/interrupt.h"
#include "platform/win32_platform.h"

namespace ndr {
namespace {

// Requests are the console's event numbers plus one: Ctrl+C is event 0, and 0 means none.
constexpr int RequestFor(DWORD event) { return static_cast<int>(event) + 1; }

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  if (g_interrupt_request != 0 && event != CTRL_CLOSE_EVENT) {
    // Asked again before the run could answer (a write that hangs on a dead share): go now.
    ExitProcess(255);
  }
  g_interrupt_request = RequestFor(event);
  // The process ends when this handler returns from a close: the run needs the time to write
  // out its list and close, and ends the process itself (Windows allows a few seconds).
  if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void Win32Platform::CatchInterrupts() {
  // A process started with Ctrl+C ignored (CREATE_NEW_PROCESS_GROUP) keeps ignoring it: the
  // handler does not change that flag.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

std::string Win32Platform::InterruptName(int request) {
  switch (request) {
    case RequestFor(CTRL_C_EVENT):
      return "Ctrl+C";
    case RequestFor(CTRL_BREAK_EVENT):
      return "Ctrl+Break";
    case RequestFor(CTRL_CLOSE_EVENT):
      return "the console closing";
    default:
      return "console event " + std::to_string(request - 1);
  }
}

void Win32Platform::ExitInterrupted(int /*request*/) { std::exit(255); }

}  // namespace ndr

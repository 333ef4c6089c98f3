// The terminal on POSIX hosts: termios raw mode, poll-based input, the modes put back at the
// program's end and by the signals that end it.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/posix_platform.h"
#include "platform/posix_write_all.h"
#include "platform/terminal.h"

namespace ndr {
namespace {

// Process-wide because signal handlers cannot carry an object.
struct termios g_saved_modes;
volatile sig_atomic_t g_modes_saved = 0;
volatile sig_atomic_t g_raw_active = 0;
volatile sig_atomic_t g_raw_wanted = 0;  // raw mode again after a stop and continue
volatile sig_atomic_t g_drew = 0;
bool g_signal_hooks_installed = false;

constexpr char kResetColours[] = "\x1b[0m";

// Async-signal-safe, as is RestoreNow: both are called from signal handlers.
void RestoreInputModes() {
  if (g_raw_active != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
    g_raw_active = 0;
  }
}

void RestoreNow() {
  RestoreInputModes();
  if (g_drew != 0) {
    ssize_t ignored = write(STDOUT_FILENO, kResetColours, sizeof kResetColours - 1);
    (void)ignored;
    g_drew = 0;
  }
}

struct termios RawModesFrom(const struct termios& saved) {
  struct termios raw = saved;
  // Enter stays CR and Ctrl+S/Ctrl+Q/Ctrl+V come through as keys; Ctrl+C still interrupts, as
  // Ctrl+Break does on DOS. Output processing is left alone.
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void OnEndingSignal(int signal_number) {
  RestoreNow();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void OnStop(int) {
  RestoreNow();
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
}

void OnContinue(int) {
  ::signal(SIGTSTP, OnStop);
  if (g_raw_wanted != 0 && g_raw_active == 0) {
    struct termios raw = RawModesFrom(g_saved_modes);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) g_raw_active = 1;
  }
}

void InstallHandler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  sigaction(signal_number, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) return;  // keep what the parent asked for (nohup)
  sigaction(signal_number, &action, nullptr);
}

void InstallSignalHooks() {
  if (g_signal_hooks_installed) return;
  g_signal_hooks_installed = true;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    InstallHandler(signal_number, OnEndingSignal);
  }
}

class PosixTerminal final : public Terminal {
 public:
  bool InputIsTerminal() override { return isatty(STDIN_FILENO) == 1; }
  bool OutputIsTerminal() override { return isatty(STDOUT_FILENO) == 1; }

  void WriteBytes(std::string_view bytes) override {
    if (bytes.empty()) return;
    InstallSignalHooks();
    g_drew = 1;
    // A screen that cannot be drawn on is not worth ending the program for.
    static_cast<void>(WriteAll(STDOUT_FILENO, bytes.data(), bytes.size(), -1, WhenBlocked::kWait));
  }

  void EnterRawMode() override {
    if (g_raw_active != 0 || !InputIsTerminal()) return;
    if (g_modes_saved == 0) {
      if (tcgetattr(STDIN_FILENO, &g_saved_modes) != 0) return;
      g_modes_saved = 1;
    }
    InstallSignalHooks();
    InstallHandler(SIGTSTP, OnStop);
    InstallHandler(SIGCONT, OnContinue);
    struct termios raw = RawModesFrom(g_saved_modes);
    // Marked before the switch: a signal that arrives during it must still put the modes back.
    g_raw_active = 1;
    g_raw_wanted = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
      g_raw_active = 0;
      g_raw_wanted = 0;
    }
  }

  void RestoreModes() override {
    g_raw_wanted = 0;
    RestoreNow();
  }

  InputRead ReadInput(std::size_t max_bytes, int wait_ms) override {
    InputRead result;
    if (max_bytes == 0) return result;
    struct pollfd input {};
    input.fd = STDIN_FILENO;
    input.events = POLLIN;
    int ready = 0;
    do {
      ready = poll(&input, 1, wait_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
      result.ended = true;
      return result;
    }
    if (ready == 0) return result;
    result.bytes.resize(max_bytes);
    ssize_t got = 0;
    do {
      got = read(STDIN_FILENO, result.bytes.data(), max_bytes);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno == EAGAIN)
      got = 0;
    else if (got <= 0)
      result.ended = true;
    result.bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return result;
  }

  void DiscardTypeAhead() override {
    if (InputIsTerminal()) tcflush(STDIN_FILENO, TCIFLUSH);
  }

  void WaitForKeyPress() override {
    if (!InputIsTerminal()) return;
    const bool was_raw = g_raw_active != 0;
    EnterRawMode();
    // Dropped after the switch, so that no key typed after it can be lost.
    tcflush(STDIN_FILENO, TCIFLUSH);
    unsigned char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    // A key that sends several bytes (arrows, function keys) must not leak to the shell.
    tcflush(STDIN_FILENO, TCIFLUSH);
    if (!was_raw) {
      g_raw_wanted = 0;
      RestoreInputModes();
    }
  }
};

}  // namespace

std::unique_ptr<Terminal> MakePosixTerminal() { return std::make_unique<PosixTerminal>(); }

}  // namespace ndr

// A child on a pseudo-terminal: openpty, a new session with the terminal as its controlling
// terminal, and the terminal's modes read back through a slave descriptor held by the test.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "testing/posix_exec_words.h"
#include "testing/terminal_child.h"

namespace ndr::testing {
namespace {

struct NamedMode {
  tcflag_t bit;
  const char* name;
};

// clang-format off
constexpr NamedMode kInputModes[] = {
  {ICRNL, "ICRNL"}, {INLCR, "INLCR"}, {IGNCR, "IGNCR"}, {IXON, "IXON"}, {ISTRIP, "ISTRIP"},
};
constexpr NamedMode kLocalModes[] = {
  {ECHO, "ECHO"}, {ECHONL, "ECHONL"}, {ICANON, "ICANON"}, {IEXTEN, "IEXTEN"}, {ISIG, "ISIG"},
};
// clang-format on

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

TerminalChild::TerminalChild(const ChildRequest& request) {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    error_ = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return;
  }
  // Close-on-exec on both ends keeps extra copies of master and slave out of the exec'd program.
  // The standard descriptors it does get come from dup2, which clears the flag on the copies.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // These are the modes before the child runs, the baseline for ChangedModes. If tcgetattr fails,
  // the value-initialised struct leaves both saved values zero.
  termios modes{};
  tcgetattr(slave_, &modes);
  saved_input_modes_ = modes.c_iflag;
  saved_local_modes_ = modes.c_lflag;

  // The argument and environment vectors are built in the parent, so the child only reads them at
  // execve.
  const ExecWords exec_words(request);

  pid_ = fork();
  if (pid_ < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    return;
  }
  if (pid_ == 0) {
    // Async-signal-safe calls only from here on.
    setsid();
    // setsid has just left the child as a session leader with no controlling terminal, which
    // TIOCSCTTY needs. Once the slave is its controlling terminal, a Ctrl+C typed at the master
    // reaches the child as SIGINT.
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    RestoreDefaultSignals();
    // An empty working directory keeps the parent's. A failed chdir ends the child with 127, the
    // same code as a failed execve.
    if (!request.working_directory.empty() && chdir(request.working_directory.c_str()) != 0) {
      _exit(127);
    }
    execve(exec_words.argv()[0], exec_words.argv(), exec_words.envp());
    _exit(127);
  }
}

// The child is killed whether or not it is still running. A child already collected by Wait has
// pid_ -1, so nothing is sent.
TerminalChild::~TerminalChild() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// output_ keeps everything read by earlier calls, so text that arrived before this call is found
// without polling. The result is false on timeout, on a poll error, or when read gives 0 or fails.
bool TerminalChild::WaitForOutput(const std::string& text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (output_.find(text) == std::string::npos) {
    pollfd ready{master_, POLLIN, 0};
    const int got = poll(&ready, 1, RemainingMs(deadline));
    // An interrupted poll retries with the time left, recomputed from the fixed deadline.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

bool TerminalChild::WaitForEchoOff(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    termios modes{};
    // The test's slave descriptor reads the same terminal modes the child sets, so the child's
    // tcsetattr shows up here.
    if (tcgetattr(slave_, &modes) == 0 && (modes.c_lflag & ECHO) == 0) return true;
    // The deadline is checked after the read, so a timeout of 0 still looks once.
    if (RemainingMs(deadline) == 0) return false;
    usleep(5000);
  }
}

void TerminalChild::Type(const std::string& keys) {
  // One write, no retry: a short write throws.
  const ssize_t written = write(master_, keys.data(), keys.size());
  if (written != static_cast<ssize_t>(keys.size())) throw std::runtime_error("typing failed");
}

void TerminalChild::SendSignal(int signal_number) { kill(pid_, signal_number); }

ChildResult TerminalChild::Wait() {
  ChildResult result;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // pid_ is set to -1 once reaped, so the destructor neither kills nor waits again.
  pid_ = -1;
  // What the child wrote last is still in the terminal.
  for (;;) {
    pollfd ready{master_, POLLIN, 0};
    // A zero timeout drains only what is already buffered and stops at the first empty poll.
    if (poll(&ready, 1, 0) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  result.standard_output = output_;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string TerminalChild::ChangedModes() const {
  termios modes{};
  if (tcgetattr(slave_, &modes) != 0) return "(modes unreadable)";
  std::string changed;
  // before is unsigned long because the saved fields are, while now is the termios flag type.
  const auto compare = [&changed](tcflag_t now, unsigned long before, const auto& table) {
    for (const NamedMode& mode : table) {
      if ((now & mode.bit) != (before & mode.bit)) {
        if (!changed.empty()) changed += ' ';
        changed += mode.name;
      }
    }
  };
  // Input modes are named first, then local ones, each in table order. A child that left ECHO and
  // ICANON off gives "ECHO ICANON".
  compare(modes.c_iflag, saved_input_modes_, kInputModes);
  compare(modes.c_lflag, saved_local_modes_, kLocalModes);
  return changed;
}

}  // namespace ndr::testing

// Child processes on POSIX: fork, redirect, exec, and collect both output pipes.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "testing/child_process.h"
#include "testing/posix_child_user.h"
#include "testing/posix_exec_words.h"

namespace ndr::testing {
namespace {

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Between fork and exec only async-signal-safe calls are allowed: no allocation, no stdio.
// `user`, when given, is taken on before the working directory, so that the child reaches it as
// that user would.
[[noreturn]] void ExecInChild(const ChildRequest& request, const ChildUser* user, char* const* argv,
                              char* const* envp, int output_write, int error_write) {
  // The result of write is dropped on purpose: there is nothing left to report a failed report to.
  const auto say = [error_write](const char* text) {
    const ssize_t ignored = write(error_write, text, std::strlen(text));
    static_cast<void>(ignored);
  };
  // Standard input always comes from /dev/null, so a child never waits on the test's input; the
  // dup2 copies lose O_CLOEXEC and survive exec, while the originals and the pipe ends close at
  // exec.
  const int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_input < 0 || dup2(null_input, STDIN_FILENO) < 0 ||
      dup2(output_write, STDOUT_FILENO) < 0 || dup2(error_write, STDERR_FILENO) < 0) {
    say("cannot redirect the child's standard files\n");
    _exit(127);
  }
  // Closing after the redirection lets a request start the child with a standard file missing.
  for (const int closed : request.closed_standard_files) close(closed);
  RestoreDefaultSignals();
  // Skipped when the child already has that uid and gid, so a non-root process can run as itself;
  // groups and gid are set before uid because once the uid is dropped they can no longer be
  // changed.
  if (user != nullptr && (getuid() != user->uid || getgid() != user->gid) &&
      (setgroups(user->groups.size(), user->groups.data()) != 0 || setgid(user->gid) != 0 ||
       setuid(user->uid) != 0)) {
    say("cannot become the user the child runs as\n");
    _exit(127);
  }
  if (!request.working_directory.empty() && chdir(request.working_directory.c_str()) != 0) {
    say("cannot change to the working directory\n");
    _exit(127);
  }
  // execve returns only on failure; 127 is the exit code a shell gives for a program it cannot
  // start.
  execve(argv[0], argv, envp);
  say("cannot execute the program\n");
  _exit(127);
}

// Drains both pipes together, so a child blocked on a full pipe is never left waiting while the
// other is read; each descriptor is closed and set negative at end of file or on error, and poll
// then skips it.
void ReadBoth(int output_read, int error_read, ChildResult& result) {
  pollfd fds[2] = {{output_read, POLLIN, 0}, {error_read, POLLIN, 0}};
  std::string* sinks[2] = {&result.standard_output, &result.standard_error};
  // poll ignores a negative descriptor: a pipe not read at all.
  int open_count = (output_read >= 0 ? 1 : 0) + (error_read >= 0 ? 1 : 0);
  char buffer[4096];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      // An interrupted read is retried on the next poll round.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      sinks[i]->append(buffer, static_cast<std::size_t>(n));
    }
  }
}

ChildResult Run(const ChildRequest& request, const ChildUser* user) {
  const ExecWords exec_words(request);

  int output_pipe[2];
  int error_pipe[2];
  if (pipe2(output_pipe, O_CLOEXEC) != 0) Fail("pipe");
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    close(output_pipe[0]);
    close(output_pipe[1]);
    Fail("pipe");
  }
  // With no reader, the child's writes to standard output fail with a broken pipe, as when the
  // program it writes to has gone.
  if (request.output_reader_gone) {
    close(output_pipe[0]);
    output_pipe[0] = -1;
  }
  const pid_t pid = fork();
  // The child never returns from ExecInChild, so only the parent runs the code below.
  if (pid == 0)
    ExecInChild(request, user, exec_words.argv(), exec_words.envp(), output_pipe[1], error_pipe[1]);
  // The parent closes its write ends, so end of file arrives once the child's copies close;
  // otherwise ReadBoth would never finish.
  close(output_pipe[1]);
  close(error_pipe[1]);
  if (pid < 0) {
    if (output_pipe[0] >= 0) close(output_pipe[0]);
    close(error_pipe[0]);
    Fail("fork");
  }

  // The callback gets the pid before any output is read, so a test can signal the child while it
  // runs.
  if (request.started) request.started(static_cast<int>(pid));
  ChildResult result;
  ReadBoth(output_pipe[0], error_pipe[0], result);
  int status = 0;
  // Reaped only after both pipes reach end of file; waitpid is retried when a signal interrupts
  // it.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  // Only one of these holds; the other field keeps the value ChildResult starts with.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace

ChildResult RunChild(const ChildRequest& request) { return Run(request, nullptr); }

ChildResult RunChildAs(const ChildRequest& request, const ChildUser& user) {
  return Run(request, &user);
}

ChildUser UnprivilegedUser() {
  // A child of this user's own keeps the groups it has.
  if (geteuid() != 0) return {getuid(), getgid(), {}};
  const passwd* nobody = getpwnam("nobody");
  // Without a "nobody" entry, falls back to 65534 for both ids.
  const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
  const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
  return {uid, gid, {gid}};
}

// Fixed to false in this POSIX build.
bool RunningUnderWine() { return false; }

}  // namespace ndr::testing

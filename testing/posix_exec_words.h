// Test-only: what a forked child needs before execve: the argument and environment vectors,
// built before fork because the child may not allocate, and the signal state reset.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

#include "testing/child_process.h"

namespace ndr::testing {

class ExecWords {
 public:
  explicit ExecWords(const ChildRequest& request) : words_{request.program} {
    words_.insert(words_.end(), request.arguments.begin(), request.arguments.end());
    for (std::string& word : words_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
    for (const auto& [name, value] : request.environment) entries_.push_back(name + "=" + value);
    for (std::string& entry : entries_) envp_.push_back(entry.data());
    envp_.push_back(nullptr);
  }
  ExecWords(const ExecWords&) = delete;
  ExecWords& operator=(const ExecWords&) = delete;

  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<std::string> entries_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// In the forked child, before execve: an ignored signal stays ignored across exec and a blocked
// one blocked, so the test's own dispositions must not reach the program under test.
// Async-signal-safe.
inline void RestoreDefaultSignals() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace ndr::testing

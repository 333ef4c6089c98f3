// The program's one way out, and the output it still owes: every end (normal, fatal, interrupted,
// redirected keys run out, a screen that ends the program) writes out what writers hold in memory,
// closes every file, puts the terminal back and exits.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace ndr {

// Output that a writer holds in memory for a file it has open. While the object lives, every end
// of the program calls WriteOutAtEnd before the files close, so that no end loses what was
// appended. The writer itself owns the bytes; this only makes the end reach them.
class PendingOutput {
 public:
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // Writes out what is held, ignoring failures: the program is ending and has reported already.
  virtual void WriteOutAtEnd() noexcept = 0;

 protected:
  PendingOutput();
  ~PendingOutput();

 private:
  friend void WriteOutPendingOutput() noexcept;
  PendingOutput* next_ = nullptr;
  PendingOutput* previous_ = nullptr;
};

// Writes out every pending output, newest first.
void WriteOutPendingOutput() noexcept;

// Writes out the pending output, closes every file, puts the terminal's modes back and exits with
// `exit_code`.
[[noreturn]] void EndProgram(Platform& platform, int exit_code);

// The end of a run that an interrupt `request` stopped: the pending output is written out and the
// files closed as at any end, then a line on standard error says so ("interrupted by SIGTERM",
// followed by "; " and `outcome` when it says what was done), and the process ends as the
// interrupt would have ended it.
[[noreturn]] void EndInterrupted(Platform& platform, int request, std::string_view outcome);

}  // namespace ndr

// The list of pending outputs and the end that writes them out.
#include "platform/program_end.h"

#include <cstdlib>
#include <string>

#include "platform/diagnostic.h"
#include "platform/terminal.h"

namespace ndr {
namespace {

// One run, one thread: a plain list is all it takes.
PendingOutput* g_newest = nullptr;

}  // namespace

PendingOutput::PendingOutput() : next_(g_newest) {
  if (next_ != nullptr) next_->previous_ = this;
  g_newest = this;
}

PendingOutput::~PendingOutput() {
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else {
    g_newest = next_;
  }
  if (next_ != nullptr) next_->previous_ = previous_;
}

void WriteOutPendingOutput() noexcept {
  for (PendingOutput* output = g_newest; output != nullptr; output = output->next_) {
    output->WriteOutAtEnd();
  }
}

void EndProgram(Platform& platform, int exit_code) {
  WriteOutPendingOutput();
  platform.CloseAll();
  platform.terminal().RestoreModes();
  platform.Exit(exit_code);
  std::abort();  // Exit never returns; GCC cannot see that through the virtual call.
}

void EndInterrupted(Platform& platform, int request, std::string_view outcome) {
  WriteOutPendingOutput();
  platform.CloseAll();
  std::string text = "interrupted by " + platform.InterruptName(request);
  if (!outcome.empty()) {
    text += "; ";
    text += outcome;
  }
  WriteDiagnosticLine(platform, text);
  platform.terminal().RestoreModes();
  platform.ExitInterrupted(request);
  std::abort();  // ExitInterrupted never returns; GCC cannot see that through the virtual call.
}

}  // namespace ndr

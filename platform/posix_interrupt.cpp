// Interrupts on POSIX hosts: SIGINT, SIGTERM and SIGHUP noted for the run, and the end that they
// would have given the process.
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/interrupt.h"
#include "platform/posix_platform.h"

namespace ndr {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

void OnInterrupt(int signal_number) {
  if (g_interrupt_request == 0) {
    g_interrupt_request = signal_number;
    return;
  }
  // Asked again before the run could answer (a write that hangs on a dead share): go now.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void PosixPlatform::CatchInterrupts() {
  for (const int signal_number : kInterrupts) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // kept as the parent asked (nohup)
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes go on by themselves: the run looks at the request between
    // records.
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
  }
}

std::string PosixPlatform::InterruptName(int request) {
  switch (request) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(request);
  }
}

void PosixPlatform::ExitInterrupted(int request) {
  ::signal(request, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, request);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(request);
  // A signal whose default is not to end the process: end as a shell reports a killed one.
  _exit(128 + request);
}

}  // namespace ndr

// Requests from outside to stop the run (POSIX: SIGINT, SIGTERM, SIGHUP; Windows: Ctrl+C,
// Ctrl+Break, the console closing). The host's handler only notes the request; the run looks at
// it between records and ends through EndInterrupted, so that no line it appended is lost.
#pragma once

#include <csignal>

namespace ndr {

// The request that came, as the host numbers it (a signal number), or 0. Written only by the
// host's handler, once Platform::CatchInterrupts has installed it.
extern volatile std::sig_atomic_t g_interrupt_request;

inline int InterruptRequest() { return g_interrupt_request; }

}  // namespace ndr

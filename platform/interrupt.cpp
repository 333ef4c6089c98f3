// The request flag that the host's interrupt handler sets.
#include "platform/interrupt.h"

namespace ndr {

volatile std::sig_atomic_t g_interrupt_request = 0;

}  // namespace ndr

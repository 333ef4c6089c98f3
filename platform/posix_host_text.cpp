// Text for people on POSIX hosts.
#include "platform/host_text.h"

namespace ndr {

const HostText kHostText = {"ndr-0003", "\n", "the manual page ndr-0003(1)"};

}  // namespace ndr

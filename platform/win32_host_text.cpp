// Text for people on Windows: CR LF lines, the name as the program file is spelt.
#include "platform/host_text.h"

namespace ndr {

const HostText kHostText = {"NDR-0003", "\r\n", "README.TXT beside NDR-0003.EXE"};

}  // namespace ndr

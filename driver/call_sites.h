// Where the run itself raises its fatal failures, as the report shows them.
#pragma once

#include "platform/fatal.h"

namespace ndr {

inline constexpr CallSite kSiteRunOutOfMemory{kDriverSegment, 0x0010};
inline constexpr CallSite kSiteDataDirectoryNotInCodePage{kDriverSegment, 0x0020};

}  // namespace ndr

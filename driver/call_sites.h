// Where the run itself raises its fatal failures, as the report shows them.
#pragma once

#include "platform/fatal.h"

namespace ndr {

inline constexpr CallSite kSiteRunOutOfMemory{kDriverSegment, 0x0010};

}  // namespace ndr

// Where the configuration's routines raise their fatal failures, as the report shows them.
#pragma once

#include "platform/fatal.h"

namespace ndr {

inline constexpr CallSite kSiteLoadConfigOpen{kConfigSegment, 0x0010};
inline constexpr CallSite kSiteLoadConfigLength{kConfigSegment, 0x0020};
inline constexpr CallSite kSiteLoadConfigReadByNumber{kConfigSegment, 0x0030};
inline constexpr CallSite kSiteLoadConfigReadByKey{kConfigSegment, 0x0040};
inline constexpr CallSite kSiteLoadConfigClose{kConfigSegment, 0x0050};
inline constexpr CallSite kSiteLoadConfigUnchanged{kConfigSegment, 0x0048};

}  // namespace ndr

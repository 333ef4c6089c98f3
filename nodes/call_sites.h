// Where the node lookup raises its fatal failures, as the report shows them.
#pragma once

#include "platform/fatal.h"

namespace ndr {

// Each site is a segment and an offset as the fatal report prints them. The offsets step by 8, so
// every call gets its own site and the report tells which one failed.
inline constexpr CallSite kSiteNodeExistsOpenIndex{kNodesSegment, 0x0110};
inline constexpr CallSite kSiteNodeExistsIndexLength{kNodesSegment, 0x0118};
inline constexpr CallSite kSiteNodeExistsFillIndex{kNodesSegment, 0x0120};
inline constexpr CallSite kSiteNodeExistsReadNodeEntry{kNodesSegment, 0x0128};
inline constexpr CallSite kSiteNodeExistsCloseIndex{kNodesSegment, 0x0130};
inline constexpr CallSite kSiteNodeExistsOpenNodes{kNodesSegment, 0x0138};
inline constexpr CallSite kSiteNodeExistsReadNode{kNodesSegment, 0x0140};
inline constexpr CallSite kSiteNodeExistsCloseNodes{kNodesSegment, 0x0148};
// Reads of point entries and of points have sites of their own, apart from the node reads.
inline constexpr CallSite kSiteNodeExistsReadPointEntry{kNodesSegment, 0x0150};
inline constexpr CallSite kSiteNodeExistsReadPoint{kNodesSegment, 0x0158};

}  // namespace ndr

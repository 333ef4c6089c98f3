// Where the mailing list raises its fatal failures, as the report shows them.
#pragma once

#include "platform/fatal.h"

namespace ndr {

// Each site is the reports segment with an offset, and a fatal failure's report shows it; the
// walk's failures in the mailing list tests all show 0x0060, the node read, a negative entry as
// well.
inline constexpr CallSite kSiteMailingListCreateResult{kReportsSegment, 0x0010};
inline constexpr CallSite kSiteMailingListWriteResult{kReportsSegment, 0x0018};
inline constexpr CallSite kSiteMailingListCloseResult{kReportsSegment, 0x0020};
inline constexpr CallSite kSiteMailingListOpenNodes{kReportsSegment, 0x0030};
inline constexpr CallSite kSiteMailingListOpenIndex{kReportsSegment, 0x0038};
inline constexpr CallSite kSiteMailingListCreateReport{kReportsSegment, 0x0040};
inline constexpr CallSite kSiteMailingListWriteReport{kReportsSegment, 0x0048};
inline constexpr CallSite kSiteMailingListIndexLength{kReportsSegment, 0x0050};
inline constexpr CallSite kSiteMailingListReadIndex{kReportsSegment, 0x0058};
inline constexpr CallSite kSiteMailingListReadNode{kReportsSegment, 0x0060};
inline constexpr CallSite kSiteMailingListCloseReport{kReportsSegment, 0x0068};
// The two unchanged checks take 0x0064 and 0x0066, which fall between the node read and the
// report's close, not after them.
inline constexpr CallSite kSiteMailingListNodesUnchanged{kReportsSegment, 0x0064};
inline constexpr CallSite kSiteMailingListIndexUnchanged{kReportsSegment, 0x0066};

}  // namespace ndr

// Money text: amounts in dollars cut to whole cents, and the number/amount column.
#pragma once

#include <string>

#include "platform/fatal.h"

namespace ndr {

inline constexpr CallSite kSiteFormatMoneyColumnNumber{kTextSegment, 0x0401};

// "$" or "-$", the amount cut (never rounded) to whole cents, and two decimals in ordinary cases
// ("$.05", "$12.50"); 7 significant digits at most. Cannot fail.
std::string FormatMoney(const float& amount);

// 12 bytes: `number` right-aligned in 3, "/", the money text right-aligned in 8 (a longer one
// loses its leftmost bytes). Stops with "Illegal function call" when the number's text is longer
// than 3 bytes.
std::string FormatMoneyColumn(const float& number, const float& amount);

}  // namespace ndr

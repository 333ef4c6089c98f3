// Dates in the MM-DD-YY layout: building the text and the running day number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fatal.h"

namespace ndr {

inline constexpr CallSite kSiteFormatDateMonth{kTextSegment, 0x0301};
inline constexpr CallSite kSiteFormatDateDay{kTextSegment, 0x0302};
inline constexpr CallSite kSiteFormatDateYear{kTextSegment, 0x0303};

struct DateFields {
  std::int16_t month;
  std::int16_t day;
  std::int16_t year;  // last two digits
};

// "MM-DD-YY", each number right-aligned on its slot over a "00-00-00" template; a longer number
// overwrites leftwards. Stops with "Illegal function call" when a month text is longer than 2
// bytes or a day text longer than 5.
std::string FormatDate(const DateFields& date);

// Days since 12-31-1899 (01-01-00 is day 1), counting every fourth year, 1900 included, as a leap
// year. Reads the text as it is, uncleaned; never fails, whatever the text holds.
float DayNumber(std::string_view date_text);

}  // namespace ndr

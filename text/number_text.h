// Conversions between numbers and text shared by every text routine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fatal.h"

namespace ndr {

// Where TextToNumber stops the program on a type mark that does not fit the number.
inline constexpr CallSite kSiteTextToNumberIntegerMark{kTextSegment, 0x0501};
inline constexpr CallSite kSiteTextToNumberLongMark{kTextSegment, 0x0502};

// A sign byte (blank when not negative) and the decimal digits. Cannot fail.
std::string IntToText(std::int16_t value);

// A sign byte (blank when not negative) and the value rounded half up to 7 significant digits,
// in plain form without a leading "0" (" .5") or, for far-off magnitudes, in exponent form
// (" 1.5E-07"). Infinities and NaNs, which no record should hold, give " INF", "-INF", " NAN".
std::string SingleToText(float value);

// The number at the start of `text`, 0 when there is none. Stops the program with "Type
// mismatch" when a "%" or "&" type mark follows a number that such a type cannot hold.
//
// Choices where callers rely on nothing:
// - "&H"/"&O" numbers take BASIC's integer meaning: up to 16 bits they are 16-bit two's
//   complement (&HFFFF is -1), up to 32 bits 32-bit two's complement (&HFFFFFFFF is -1); beyond
//   32 bits the plain value of the digits is returned.
// - Decimal numbers beyond the range of a double give an infinity of their sign; those too small
//   for a double give 0.
// - "@" is no type mark here: it ends the number like any other byte that cannot continue it.
// - Blanks between a number and its type mark are skipped, as they are inside the number.
double TextToNumber(std::string_view text);
// The same for a number inside a text that a user gave: a type-mark stop says on standard error
// that it could not read `what` ("the address") and quotes `whole_text`.
double TextToNumber(std::string_view text, std::string_view what, std::string_view whole_text);

}  // namespace ndr

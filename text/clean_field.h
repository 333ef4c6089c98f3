// Cleaning of raw text fields: fill blanks off, never-written fields to the empty text.
#pragma once

#include <string>
#include <string_view>

namespace ndr {

// Removes leading and trailing spaces (0x20 only); a remaining text of 4 or more copies of one
// control or non-ASCII byte (below 32 or above 126) becomes the empty text. Cannot fail.
std::string CleanField(std::string_view field);

// CleanField's text as a view into `field`, for callers that only pass it on (the report writes
// six per line): cleaning only ever drops bytes at the ends, or all of them.
std::string_view CleanFieldView(std::string_view field);

}  // namespace ndr

// Field text cleaning.
#include "text/clean_field.h"

#include <algorithm>

namespace ndr {

// A field never written (zero bytes) or wiped with one filler byte reads as empty; short runs
// stay, since three bytes can be real data.
bool clean_field_internal::IsFillerRun(std::string_view trimmed) {
  return std::all_of(trimmed.begin(), trimmed.end(),
                     [&](char byte) { return byte == trimmed.front(); });
}

std::string CleanField(std::string_view field) { return std::string(CleanFieldView(field)); }

}  // namespace ndr

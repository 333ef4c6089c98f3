// Cleaning of raw text fields: fill blanks off, never-written fields to the empty text.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ndr {

// Removes leading and trailing spaces (0x20 only); a remaining text of 4 or more copies of one
// control or non-ASCII byte (below 32 or above 126) becomes the empty text. Cannot fail.
std::string CleanField(std::string_view field);

namespace clean_field_internal {

// Whether a trimmed text of more than 3 bytes is one filler byte repeated (it starts with one).
bool IsFillerRun(std::string_view trimmed);

// The length of `field` without its trailing spaces. Inline and eight bytes at a time: the report
// trims six fields of every record, most of them padded with many spaces.
inline std::size_t TrimmedEnd(std::string_view field) {
  std::size_t end = field.size();
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kSpaces = 0x2020202020202020;
    while (end >= 8) {
      std::uint64_t word;
      std::memcpy(&word, field.data() + end - 8, 8);
      // The last byte of the eight is the highest: its leading zero bits count the spaces.
      if (const std::uint64_t other = word ^ kSpaces; other != 0) {
        return end - static_cast<std::size_t>(std::countl_zero(other) / 8);
      }
      end -= 8;
    }
  }
  while (end > 0 && field[end - 1] == ' ') --end;
  return end;
}

}  // namespace clean_field_internal

// CleanField's text as a view into `field`, for callers that only pass it on (the report writes
// six per line): cleaning only ever drops bytes at the ends, or all of them. Empty or not, the
// view points into `field`.
inline std::string_view CleanFieldView(std::string_view field) {
  const std::size_t end = clean_field_internal::TrimmedEnd(field);
  std::size_t first = 0;
  while (first < end && field[first] == ' ') ++first;
  const std::string_view trimmed(field.data() + first, end - first);
  if (trimmed.size() > 3) {
    const auto lead = static_cast<unsigned char>(trimmed.front());
    if ((lead < 32 || lead > 126) && clean_field_internal::IsFillerRun(trimmed)) {
      return std::string_view(trimmed.data(), 0);
    }
  }
  return trimmed;
}

}  // namespace ndr

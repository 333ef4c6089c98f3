// Cleaning of raw text fields: fill blanks off, never-written fields to the empty text.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The widest field CleanFieldInPlace takes, and how many bytes it reads from the field's start.
inline constexpr std::size_t kInPlaceFieldReadBytes = 32;

// CleanFieldView of the `width` bytes at `start`, for a field inside a larger buffer that holds
// kInPlaceFieldReadBytes bytes from `start` (a field of a whole record): every byte's blank or
// not is found at once, where CleanFieldView goes byte by byte. `width` is at most
// kInPlaceFieldReadBytes.
inline std::string_view CleanFieldInPlace(const char* start, std::size_t width) {
#if defined(__SSE2__)
  const __m128i spaces = _mm_set1_epi8(' ');
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + 16));
  const auto blank = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, spaces))) |
                     static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, spaces)))
                         << 16;
  const std::uint32_t in_field = width >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << width) - 1;
  const std::uint32_t text = ~blank & in_field;
  if (text == 0) return std::string_view(start, 0);
  const auto first = static_cast<std::size_t>(std::countr_zero(text));
  const auto end = static_cast<std::size_t>(32 - std::countl_zero(text));
  const std::string_view trimmed(start + first, end - first);
  if (trimmed.size() > 3) {
    const auto lead = static_cast<unsigned char>(trimmed.front());
    if ((lead < 32 || lead > 126) && clean_field_internal::IsFillerRun(trimmed)) {
      return std::string_view(trimmed.data(), 0);
    }
  }
  return trimmed;
#else
  return CleanFieldView(std::string_view(start, width));
#endif
}

}  // namespace ndr

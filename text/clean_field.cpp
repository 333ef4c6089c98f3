// Field text cleaning.
#include "text/clean_field.h"

#include <cstddef>

namespace ndr {

std::string_view CleanFieldView(std::string_view field) {
  std::size_t first = 0;
  std::size_t end = field.size();
  while (first < end && field[first] == ' ') ++first;
  while (end > first && field[end - 1] == ' ') --end;
  const std::string_view trimmed = field.substr(first, end - first);

  // A field never written (zero bytes) or wiped with one filler byte reads as empty; short runs
  // stay, since three bytes can be real data.
  if (trimmed.size() > 3) {
    const auto lead = static_cast<unsigned char>(trimmed.front());
    if (lead < 32 || lead > 126) {
      bool uniform = true;
      for (const char byte : trimmed) {
        if (byte != trimmed.front()) {
          uniform = false;
          break;
        }
      }
      if (uniform) return {};
    }
  }
  return trimmed;
}

std::string CleanField(std::string_view field) { return std::string(CleanFieldView(field)); }

}  // namespace ndr

// Byte-text helpers.
#include "platform/byte_text.h"

namespace ndr {

// Folds the string in place, byte by byte, so its length never changes and only a to z become
// capitals.
void AsciiUpperCase(std::string& text) {
  for (char& byte : text) byte = AsciiUpper(byte);
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Highest nibble first: shift 12 brings the top four bits down and HexDigit masks each shifted
// value, so 0x1A2F appends "1A2F".
void AppendHex4(std::string& text, std::uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) text += HexDigit(value >> shift);
}

// Either separator counts, whichever comes last; a path that ends in a separator gives an empty
// name.
std::string_view LastPathComponent(std::string_view host_path) {
  const std::size_t separator = host_path.find_last_of("/\\");
  return separator == std::string_view::npos ? host_path : host_path.substr(separator + 1);
}

}  // namespace ndr

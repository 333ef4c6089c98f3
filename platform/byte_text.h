// Byte-text helpers that every layer shares: DOS letter case, hexadecimal digits and the name at
// the end of a host path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ndr {

// DOS folds only the letters a to z; every other byte stays as it is.
constexpr char AsciiUpper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}
void AsciiUpperCase(std::string& text);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// The upper-case hexadecimal digit of the low four bits of `value`.
constexpr char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }
// Appends `value` as four upper-case hexadecimal digits.
void AppendHex4(std::string& text, std::uint16_t value);

// What follows the last separator ("/" or "\") of a host path; the whole path when it has none.
std::string_view LastPathComponent(std::string_view host_path);

}  // namespace ndr

// ReadKeyName: polls the keyboard until a key comes and names it from the key table.
#include "console/read_key_name.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/keyboard.h"
#include "text/clean_field.h"
#include "text/number_text.h"

namespace ndr {
namespace {

struct KeyName {
  std::uint8_t scan_code;
  std::string_view name;
};

// Tried in this order; the first match names the key.
// clang-format off
constexpr std::array<KeyName, 11> kExtendedNames = {{
    // scan  name
    {15, "BACKTAB"},
    {72, "UP"},
    {80, "DOWN"},
    {77, "RIGHT"},
    {75, "LEFT"},
    {82, "INSERT"},
    {83, "DELETE"},
    {71, "HOME"},
    {79, "END"},
    {73, "PAGEUP"},
    {81, "PAGEDOWN"},
}};

struct ControlName {
  char byte;
  std::string_view name;
};
constexpr std::array<ControlName, 4> kControlNames = {{
    // byte    name
    {'\x08', "BACKSPACE"},
    {'\x09', "TAB"},
    {'\x1b', "ESC"},
    {'\x0d', "ENTER"},
}};
// clang-format on

constexpr int kF1ScanCode = 59;
// F10 is named too: left as its single byte it would read as the letter D.
constexpr int kLastNamedFunctionKeyScanCode = 68;

}  // namespace

std::string ReadKeyName(Keyboard& keyboard) {
  std::string key = keyboard.PollKey();
  while (key.empty()) {
    keyboard.AwaitInput();
    key = keyboard.PollKey();
  }

  if (key.size() > 1) {
    key = key.substr(key.size() - 1);
    const auto scan_code = static_cast<std::uint8_t>(key[0]);
    bool named = false;
    for (const KeyName& row : kExtendedNames) {
      if (row.scan_code == scan_code) {
        key = row.name;
        named = true;
        break;
      }
    }
    if (!named && scan_code >= kF1ScanCode && scan_code <= kLastNamedFunctionKeyScanCode) {
      key = "F" + CleanField(IntToText(static_cast<std::int16_t>(scan_code - (kF1ScanCode - 1))));
    }
  }

  // At most one of these applies: no name above holds any of the four bytes.
  for (const ControlName& row : kControlNames) {
    if (key.find(row.byte) != std::string::npos) key = row.name;
  }
  return key;
}

}  // namespace ndr

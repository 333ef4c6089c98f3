// Terminal key sequences to PC key codes, table-driven.
#include "console/key_decoder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ndr {
namespace {

constexpr char kEscape = '\x1b';
// A sequence that has not ended by this length is noise, not a key.
constexpr std::size_t kLongestSequence = 32;

enum class ExtendedKey {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kBackTab,
};

enum class Modifier { kPlain, kShift, kCtrl, kAlt };

struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// PC (enhanced keyboard) scan codes, in the order of ExtendedKey.
// clang-format off
constexpr std::array<ScanCodes, 23> kScanCodes = {{
    // plain shift  ctrl   alt
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Insert
    {0x53, 0x53, 0x93, 0xA3},  // Delete
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},  // F2
    {0x3D, 0x56, 0x60, 0x6A},  // F3
    {0x3E, 0x57, 0x61, 0x6B},  // F4
    {0x3F, 0x58, 0x62, 0x6C},  // F5
    {0x40, 0x59, 0x63, 0x6D},  // F6
    {0x41, 0x5A, 0x64, 0x6E},  // F7
    {0x42, 0x5B, 0x65, 0x6F},  // F8
    {0x43, 0x5C, 0x66, 0x70},  // F9
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
    {0x0F, 0x0F, 0x94, 0xA5},  // Shift+Tab
}};

// CSI (ESC [) and SS3 (ESC O) sequences ending in a letter: xterm, VT100, tmux, rxvt.
struct LetterFinal {
  char final;
  ExtendedKey key;
  Modifier modifier;
};
constexpr std::array<LetterFinal, 11> kCsiLetters = {{
    {'A', ExtendedKey::kUp,    Modifier::kPlain},
    {'B', ExtendedKey::kDown,  Modifier::kPlain},
    {'C', ExtendedKey::kRight, Modifier::kPlain},
    {'D', ExtendedKey::kLeft,  Modifier::kPlain},
    {'H', ExtendedKey::kHome,  Modifier::kPlain},
    {'F', ExtendedKey::kEnd,   Modifier::kPlain},
    {'P', ExtendedKey::kF1,    Modifier::kPlain},
    {'Q', ExtendedKey::kF2,    Modifier::kPlain},
    {'R', ExtendedKey::kF3,    Modifier::kPlain},
    {'S', ExtendedKey::kF4,    Modifier::kPlain},
    {'Z', ExtendedKey::kBackTab, Modifier::kPlain},
}};
// rxvt: Shift+arrows as CSI a-d, Ctrl+arrows as SS3 a-d.
constexpr std::array<LetterFinal, 4> kCsiRxvtLetters = {{
    {'a', ExtendedKey::kUp,    Modifier::kShift},
    {'b', ExtendedKey::kDown,  Modifier::kShift},
    {'c', ExtendedKey::kRight, Modifier::kShift},
    {'d', ExtendedKey::kLeft,  Modifier::kShift},
}};
constexpr std::array<LetterFinal, 14> kSs3Letters = {{
    {'A', ExtendedKey::kUp,    Modifier::kPlain},
    {'B', ExtendedKey::kDown,  Modifier::kPlain},
    {'C', ExtendedKey::kRight, Modifier::kPlain},
    {'D', ExtendedKey::kLeft,  Modifier::kPlain},
    {'H', ExtendedKey::kHome,  Modifier::kPlain},
    {'F', ExtendedKey::kEnd,   Modifier::kPlain},
    {'P', ExtendedKey::kF1,    Modifier::kPlain},
    {'Q', ExtendedKey::kF2,    Modifier::kPlain},
    {'R', ExtendedKey::kF3,    Modifier::kPlain},
    {'S', ExtendedKey::kF4,    Modifier::kPlain},
    {'a', ExtendedKey::kUp,    Modifier::kCtrl},
    {'b', ExtendedKey::kDown,  Modifier::kCtrl},
    {'c', ExtendedKey::kRight, Modifier::kCtrl},
    {'d', ExtendedKey::kLeft,  Modifier::kCtrl},
}};

// VT220 style CSI number ~ (also rxvt's $ ^ @ endings).
struct TildeNumber {
  int number;
  ExtendedKey key;
};
constexpr std::array<TildeNumber, 20> kTildeNumbers = {{
    {1, ExtendedKey::kHome},  // VT220, tmux, Linux console
    {2, ExtendedKey::kInsert},
    {3, ExtendedKey::kDelete},
    {4, ExtendedKey::kEnd},   // VT220, tmux, Linux console
    {5, ExtendedKey::kPageUp},
    {6, ExtendedKey::kPageDown},
    {7, ExtendedKey::kHome},  // rxvt
    {8, ExtendedKey::kEnd},   // rxvt
    {11, ExtendedKey::kF1},   // rxvt, VT220
    {12, ExtendedKey::kF2},
    {13, ExtendedKey::kF3},
    {14, ExtendedKey::kF4},
    {15, ExtendedKey::kF5},
    {17, ExtendedKey::kF6},
    {18, ExtendedKey::kF7},
    {19, ExtendedKey::kF8},
    {20, ExtendedKey::kF9},
    {21, ExtendedKey::kF10},
    {23, ExtendedKey::kF11},
    {24, ExtendedKey::kF12},
}};

// Linux console F1-F5: ESC [ [ A to E.
constexpr std::array<LetterFinal, 5> kLinuxConsoleLetters = {{
    {'A', ExtendedKey::kF1, Modifier::kPlain},
    {'B', ExtendedKey::kF2, Modifier::kPlain},
    {'C', ExtendedKey::kF3, Modifier::kPlain},
    {'D', ExtendedKey::kF4, Modifier::kPlain},
    {'E', ExtendedKey::kF5, Modifier::kPlain},
}};

// Application keypad (SS3 letter) to the characters the keys carry.
struct KeypadKey {
  char final;
  char character;
};
constexpr std::array<KeypadKey, 18> kKeypad = {{
    {'M', '\r'}, {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'},
    {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'},
    {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
}};

// Alt with a typing key: the PC gives 0x00 and the key's Alt scan code, with or without Shift,
// so both characters of a key name it. Keys as on the US layout, like the scan codes themselves.
struct AltKey {
  char character, shifted;
  std::uint8_t scan_code;
};
constexpr std::array<AltKey, 51> kAltKeys = {{
    {'1', '!', 120}, {'2', '@', 121}, {'3', '#', 122}, {'4', '$', 123}, {'5', '%', 124},
    {'6', '^', 125}, {'7', '&', 126}, {'8', '*', 127}, {'9', '(', 128}, {'0', ')', 129},
    {'-', '_', 130}, {'=', '+', 131},
    {'q', 'Q', 16}, {'w', 'W', 17}, {'e', 'E', 18}, {'r', 'R', 19}, {'t', 'T', 20},
    {'y', 'Y', 21}, {'u', 'U', 22}, {'i', 'I', 23}, {'o', 'O', 24}, {'p', 'P', 25},
    {'[', '{', 26}, {']', '}', 27},
    {'a', 'A', 30}, {'s', 'S', 31}, {'d', 'D', 32}, {'f', 'F', 33}, {'g', 'G', 34},
    {'h', 'H', 35}, {'j', 'J', 36}, {'k', 'K', 37}, {'l', 'L', 38}, {';', ':', 39},
    {'\'', '"', 40}, {'`', '~', 41}, {'\\', '|', 43},
    {'z', 'Z', 44}, {'x', 'X', 45}, {'c', 'C', 46}, {'v', 'V', 47}, {'b', 'B', 48},
    {'n', 'N', 49}, {'m', 'M', 50}, {',', '<', 51}, {'.', '>', 52}, {'/', '?', 53},
    {'\x7f', '\x08', 14},  // Backspace: DEL on most terminals, BS on some
    {'\t', '\t', 165},
    {'\r', '\r', 28},
    {kEscape, kEscape, 1},
}};
// clang-format on

std::string Extended(ExtendedKey key, Modifier modifier) {
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(key)];
  std::uint8_t scan = codes.plain;
  switch (modifier) {
    case Modifier::kPlain:
      break;
    case Modifier::kShift:
      scan = codes.shift;
      break;
    case Modifier::kCtrl:
      scan = codes.ctrl;
      break;
    case Modifier::kAlt:
      scan = codes.alt;
      break;
  }
  return std::string{'\0', static_cast<char>(scan)};
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl); the PC has one code per key for
// each, Ctrl before Alt before Shift.
Modifier XtermModifier(int parameter) {
  const int bits = parameter - 1;
  if (bits <= 0) return Modifier::kPlain;
  if ((bits & 4) != 0) return Modifier::kCtrl;
  if ((bits & 2) != 0) return Modifier::kAlt;
  if ((bits & 1) != 0) return Modifier::kShift;
  return Modifier::kPlain;
}

template <std::size_t N>
const LetterFinal* FindLetter(const std::array<LetterFinal, N>& table, char final) {
  for (const LetterFinal& row : table) {
    if (row.final == final) return &row;
  }
  return nullptr;
}

// Splits "1;5" into numbers; nullopt when a parameter is not plain digits (private forms).
std::optional<std::vector<int>> Parameters(std::string_view text) {
  std::vector<int> numbers;
  if (text.empty()) return numbers;
  int value = 0;
  bool has_digit = false;
  for (char byte : text) {
    if (byte == ';') {
      numbers.push_back(has_digit ? value : 0);
      value = 0;
      has_digit = false;
    } else if (byte >= '0' && byte <= '9') {
      if (value < 10000) value = value * 10 + (byte - '0');
      has_digit = true;
    } else {
      return std::nullopt;
    }
  }
  numbers.push_back(has_digit ? value : 0);
  return numbers;
}

std::string CsiKey(std::string_view parameter_text, char final) {
  const std::optional<std::vector<int>> parameters = Parameters(parameter_text);
  if (!parameters) return {};
  const std::vector<int>& p = *parameters;
  const int second = p.size() >= 2 ? p[1] : 1;
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    if (p.empty()) return {};
    for (const TildeNumber& row : kTildeNumbers) {
      if (row.number != p[0]) continue;
      Modifier modifier = XtermModifier(second);
      if (final == '$') modifier = Modifier::kShift;
      if (final == '^' || final == '@') modifier = Modifier::kCtrl;
      return Extended(row.key, modifier);
    }
    return {};
  }
  if (const LetterFinal* row = FindLetter(kCsiLetters, final)) {
    return Extended(row->key, XtermModifier(second));
  }
  if (const LetterFinal* row = FindLetter(kCsiRxvtLetters, final); row && p.empty()) {
    return Extended(row->key, row->modifier);
  }
  return {};
}

std::optional<std::uint8_t> AltScanCode(char byte) {
  for (const AltKey& row : kAltKeys) {
    if (row.character == byte || row.shifted == byte) return row.scan_code;
  }
  return std::nullopt;
}

// ESC and a byte that has an Alt form; the caller knows that it has one.
DecodedKey AltOf(char byte) {
  return DecodedKey{2, std::string{'\0', static_cast<char>(*AltScanCode(byte))}};
}

// A cursor or function key with Alt added; Ctrl keeps winning, as in the xterm forms.
std::optional<std::string> WithAlt(const std::string& key) {
  if (key.size() != 2 || key[0] != '\0') return std::nullopt;
  const auto scan = static_cast<std::uint8_t>(key[1]);
  for (const ScanCodes& codes : kScanCodes) {
    if (scan == codes.plain || scan == codes.shift) {
      return std::string{'\0', static_cast<char>(codes.alt)};
    }
    if (scan == codes.ctrl || scan == codes.alt) return key;
  }
  return std::nullopt;
}

bool IsControl(char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == '\x7f'; }

DecodedKey Unfinished(bool more_may_follow) {
  if (more_may_follow) return DecodedKey{0, {}};
  return DecodedKey{1, std::string(1, kEscape)};
}

DecodedKey DecodeCsi(std::string_view bytes, bool more_may_follow) {
  // bytes begins with ESC [
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return Unfinished(more_may_follow);
    const LetterFinal* row = FindLetter(kLinuxConsoleLetters, bytes[3]);
    return DecodedKey{4, row ? Extended(row->key, row->modifier) : std::string()};
  }
  std::size_t end = 2;
  while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
  const std::string_view parameter_text = bytes.substr(2, end - 2);
  // rxvt's Shift form ends in '$', which ECMA-48 counts as an intermediate byte.
  if (end < bytes.size() && bytes[end] == '$') {
    return DecodedKey{end + 1, CsiKey(parameter_text, '$')};
  }
  while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
  if (end >= kLongestSequence) return DecodedKey{end, {}};
  if (end == bytes.size()) return Unfinished(more_may_follow);
  const char final = bytes[end];
  // ESC [ straight before another key: no sequence, but Alt+[ and that key.
  if (end == 2 && IsControl(final)) return AltOf('[');
  if (final < 0x40 || final > 0x7E) return DecodedKey{end, {}};  // broken off; drop it
  return DecodedKey{end + 1, CsiKey(parameter_text, final)};
}

DecodedKey DecodeSs3(std::string_view bytes, bool more_may_follow) {
  // bytes begins with ESC O; old xterms put a modifier digit before the letter.
  std::size_t at = 2;
  Modifier modifier = Modifier::kPlain;
  if (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
    modifier = XtermModifier(bytes[at] - '0');
    ++at;
  }
  if (at >= bytes.size()) return Unfinished(more_may_follow);
  const char final = bytes[at];
  if (at == 2 && IsControl(final)) return AltOf('O');
  if (const LetterFinal* row = FindLetter(kSs3Letters, final)) {
    return DecodedKey{at + 1,
                      Extended(row->key, modifier == Modifier::kPlain ? row->modifier : modifier)};
  }
  for (const KeypadKey& row : kKeypad) {
    if (row.final == final) return DecodedKey{at + 1, std::string(1, row.character)};
  }
  return DecodedKey{at + 1, {}};
}

// ESC ESC and more: rxvt's Alt with a cursor or function key, else Alt+Esc and a key of its own.
DecodedKey DecodeAltSequence(std::string_view bytes, bool more_may_follow) {
  if (bytes[2] != '[' && bytes[2] != 'O') return AltOf(kEscape);
  const DecodedKey sequence = DecodeKey(bytes.substr(1), more_may_follow);
  if (sequence.consumed_bytes == 0) return sequence;
  if (sequence.key.empty()) return DecodedKey{sequence.consumed_bytes + 1, {}};
  if (std::optional<std::string> alt = WithAlt(sequence.key)) {
    return DecodedKey{sequence.consumed_bytes + 1, *alt};
  }
  return DecodedKey{1, std::string(1, kEscape)};
}

}  // namespace

DecodedKey DecodeKey(std::string_view bytes, bool more_may_follow) {
  const char first = bytes.front();
  if (first == '\x7f') return DecodedKey{1, std::string(1, '\x08')};
  // Ctrl+Space / Ctrl+@ has no character code on the PC: extended scan code 3.
  if (first == '\0') return DecodedKey{1, std::string{'\0', '\x03'}};
  if (first != kEscape) return DecodedKey{1, std::string(1, first)};
  if (bytes.size() == 1) return Unfinished(more_may_follow);
  // A terminal sends Alt with a key as ESC before the key's bytes, in one write.
  const char second = bytes[1];
  if (second == '[' || second == 'O' || second == kEscape) {
    if (bytes.size() == 2) {
      // Alt+[, Alt+Shift+O, Alt+Esc, unless these begin a sequence still on its way.
      if (more_may_follow) return DecodedKey{0, {}};
      return AltOf(second);
    }
    if (second == '[') return DecodeCsi(bytes, more_may_follow);
    if (second == 'O') return DecodeSs3(bytes, more_may_follow);
    return DecodeAltSequence(bytes, more_may_follow);
  }
  if (AltScanCode(second)) return AltOf(second);
  // Alt+Space gives the PC's space character.
  if (second == ' ') return DecodedKey{2, " "};
  // Escape before a key with no Alt form: the Escape key, then that key on its own.
  return DecodedKey{1, std::string(1, kEscape)};
}

}  // namespace ndr

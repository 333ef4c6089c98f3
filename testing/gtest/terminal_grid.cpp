// Test-only terminal replay.
#include "testing/gtest/terminal_grid.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/code_page_437.h"

namespace ndr::testing {
namespace {

// Swaps bits 0 and 2 and keeps bit 1, as ANSI numbers red as 1 and blue as 4 where DOS does the
// reverse: ANSI 1 gives 4, ANSI 6 gives 3.
int DosColour(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }

const std::map<std::string, std::uint8_t>& GlyphCodes() {
  static const std::map<std::string, std::uint8_t> codes = [] {
    // A later code whose glyph string equals an earlier one's overwrites it in the map.
    std::map<std::string, std::uint8_t> map;
    // The blank glyph of code 0 reads back as the space, code 0x20.
    for (int code = 0; code <= 255; ++code) {
      map[std::string(Cp437GlyphUtf8(static_cast<std::uint8_t>(code)))] =
          static_cast<std::uint8_t>(code);
    }
    return map;
  }();
  return codes;
}

}  // namespace

TerminalGrid::TerminalGrid(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols)) {}

// Cursor and colours persist between calls, so output may be replayed in pieces, but an escape
// sequence or UTF-8 glyph split across two calls fails the assertions.
void TerminalGrid::Replay(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1b) {
      // A failed ASSERT returns from Replay at once, leaving the rest of the bytes unreplayed.
      ASSERT_LT(at + 1, bytes.size());
      ASSERT_EQ(bytes[at + 1], '[') << "at byte " << at;
      std::size_t end = at + 2;
      // Parameters are digits and semicolons only; the first other byte is taken as the final.
      while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
        ++end;
      ASSERT_LT(end, bytes.size());
      const std::string_view parameters = bytes.substr(at + 2, end - at - 2);
      const char final = bytes[end];
      if (final == 'H') {
        const std::size_t semicolon = parameters.find(';');
        ASSERT_NE(semicolon, std::string_view::npos);
        // Stored 1-based as sent, without a range check here: "ESC[3;10H" puts the cursor at row
        // 3, column 10, and only Put rejects a position outside the grid.
        row_ = std::stoi(std::string(parameters.substr(0, semicolon)));
        col_ = std::stoi(std::string(parameters.substr(semicolon + 1)));
      } else if (final == 'm') {
        Sgr(parameters);
      } else if (final == 'J') {
        ASSERT_EQ(parameters, "2");
        // Erasing paints spaces in colour 7 on 0 whatever the current colours are, and leaves the
        // cursor where it was.
        cells_.assign(cells_.size(), Cell{0x20, 7, 0});
      } else {
        FAIL() << "unexpected sequence final " << final;
      }
      at = end + 1;
    } else if (byte == 0x07) {
      ++bells_;
      ++at;
    } else {
      ASSERT_GE(byte, 0x20) << "control byte " << int(byte) << " drawn raw";
      // The length comes from the lead byte alone: below 0x80 one byte, below 0xE0 two, else
      // three; the lookup then checks the whole sequence.
      const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;
      const auto found = GlyphCodes().find(std::string(bytes.substr(at, length)));
      ASSERT_NE(found, GlyphCodes().end()) << "unknown glyph at byte " << at;
      Put(found->second);
      at += length;
    }
  }
}

void TerminalGrid::Sgr(std::string_view parameters) {
  std::size_t start = 0;
  // Running while start equals the size makes an empty list or a trailing ";" yield one empty
  // value, read as 0, the reset.
  while (start <= parameters.size()) {
    std::size_t end = parameters.find(';', start);
    if (end == std::string_view::npos) end = parameters.size();
    const int value =
        end > start ? std::stoi(std::string(parameters.substr(start, end - start))) : 0;
    if (value == 0) {
      foreground_ = 7;
      background_ = 0;
      blink_ = false;
    } else if (value == 5) {
      blink_ = true;
    } else if (value >= 30 && value <= 37) {
      foreground_ = DosColour(value - 30);
    } else if (value >= 90 && value <= 97) {
      // Bright colours are the DOS colour plus 8: SGR 91 gives 8 + DosColour(1) = 12.
      foreground_ = 8 + DosColour(value - 90);
    } else if (value >= 40 && value <= 47) {
      background_ = DosColour(value - 40);
    } else if (value >= 100 && value <= 107) {
      background_ = 8 + DosColour(value - 100);
    } else {
      ADD_FAILURE() << "unexpected SGR " << value;
    }
    start = end + 1;
  }
}

void TerminalGrid::Put(std::uint8_t code) {
  ASSERT_TRUE(row_ >= 1 && row_ <= rows_ && col_ >= 1 && col_ <= cols_)
      << "glyph drawn outside the terminal at " << row_ << "," << col_;
  // Blink is carried as 16 added to the foreground, so the stored value ranges 0 to 31.
  cells_[(row_ - 1) * cols_ + (col_ - 1)] =
      Cell{code, static_cast<std::uint8_t>(foreground_ + (blink_ ? 16 : 0)),
           static_cast<std::uint8_t>(background_)};
  // The column advances without wrapping; a glyph drawn past the last column fails the range check
  // on that Put.
  ++col_;
}

}  // namespace ndr::testing

// The text screen model and its drawing on the terminal.
#include "console/screen.h"

#include "console/code_page_437.h"
#include "platform/terminal.h"

namespace ndr {
namespace {

// Tab stops fall at columns 1, 9, 17 and so on.
constexpr int kTabWidth = 8;

// DOS numbers the colour bits blue 1, green 2, red 4; ANSI numbers red 1, green 2, blue 4.
int AnsiColour(int dos_colour) {
  // Bit 1 and bit 4 swap, bit 2 stays and higher bits drop: DOS 1 gives 4, DOS 6 gives 3;
  // brightness is handled in DrawColours.
  return ((dos_colour & 1) << 2) | (dos_colour & 2) | ((dos_colour & 4) >> 2);
}

bool OnScreen(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

}  // namespace

// When output is not a terminal the cell model is still kept, but no escape sequences are queued
// or written.
Screen::Screen(Terminal& terminal) : terminal_(terminal), drawing_(terminal.OutputIsTerminal()) {}

void Screen::SetColors(std::int16_t foreground, std::int16_t background) {
  // Out-of-range colours go to Fatal before either colour is changed.
  if (foreground < 0 || foreground > kMaxForeground || background < 0 ||
      background > kMaxBackground) {
    Fatal(ErrorCode::kIllegalFunctionCall, kSiteScreenSetColors);
  }
  foreground_ = foreground;
  background_ = background;
}

void Screen::ClearScreen() {
  // FillBlank uses the current colours, so the screen clears to the colours set last.
  FillBlank();
  cursor_row_ = 1;
  cursor_col_ = 1;
  wrap_pending_ = false;
  if (drawing_) {
    // The whole terminal is cleared, not only its top-left 80 x 25, as DOS clears its screen.
    pending_output_ += "\x1b[0m\x1b[2J";
    // The reset sequence cleared the terminal's attributes, so -1 forces DrawColours to send the
    // colours again for the first cell.
    drawn_foreground_ = -1;
    DrawAll();
  }
  Flush();
}

void Screen::Locate(std::int16_t row, std::int16_t col) {
  if (!OnScreen(row, col)) Fatal(ErrorCode::kIllegalFunctionCall, kSiteScreenLocate);
  cursor_row_ = row;
  cursor_col_ = col;
  wrap_pending_ = false;
  Flush();
}

void Screen::WriteText(std::string_view text) {
  Write(text, true);
  Flush();
}

void Screen::WriteLine(std::string_view text) {
  Write(text, true);
  NewLine();
  Flush();
}

void Screen::WriteGlyphs(std::string_view text) {
  Write(text, false);
  Flush();
}

std::uint8_t Screen::ReadCharacter(std::int16_t row, std::int16_t col) {
  if (!OnScreen(row, col)) Fatal(ErrorCode::kIllegalFunctionCall, kSiteScreenReadCharacter);
  return CellAt(row, col).code;
}

void Screen::Write(std::string_view text, bool controls_act) {
  for (char byte : text) {
    const auto code = static_cast<std::uint8_t>(byte);
    // Only 7, 9 to 13 and 28 to 31 act; any other byte, and every byte written through
    // WriteGlyphs, is stored and drawn as a glyph.
    const bool is_control = code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
    if (controls_act && is_control) {
      ControlByte(code);
    } else {
      PutGlyph(code);
    }
  }
}

void Screen::PutGlyph(std::uint8_t code) {
  // A glyph in the last column leaves the cursor there with wrap_pending_ set; the next glyph
  // wraps first, so WriteLine of a full 80-character line moves down one row, not two.
  if (wrap_pending_) NewLine();
  cells_[Index(cursor_row_, cursor_col_)] =
      Cell{code, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  if (drawing_) DrawCell(cursor_row_, cursor_col_);
  if (cursor_col_ < kScreenCols) {
    ++cursor_col_;
  } else {
    wrap_pending_ = true;
  }
}

void Screen::NewLine() {
  wrap_pending_ = false;
  cursor_col_ = 1;
  if (cursor_row_ < kScreenRows) {
    ++cursor_row_;
  } else {
    // On the bottom row the cursor stays put and the contents scroll up one row.
    ScrollUp();
  }
}

void Screen::ScrollUp() {
  for (int row = 1; row < kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      cells_[Index(row, col)] = cells_[Index(row + 1, col)];
    }
  }
  for (int col = 1; col <= kScreenCols; ++col) {
    cells_[Index(kScreenRows, col)] =
        Cell{0x20, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  }
  // Repainted rather than scrolled: a terminal taller than 25 rows must not scroll its whole
  // height.
  if (drawing_) DrawAll();
}

void Screen::FillBlank() {
  cells_.fill(
      Cell{0x20, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)});
}

void Screen::ControlByte(std::uint8_t code) {
  switch (code) {
    case 7:
      if (drawing_) pending_output_ += '\a';
      break;
    case 9: {
      // From column 1 the next stop is 9, from 9 it is 17; from 75 it would be 81, past the row,
      // so a new line is started instead.
      const int next_stop = ((cursor_col_ - 1) / kTabWidth + 1) * kTabWidth + 1;
      if (wrap_pending_ || next_stop > kScreenCols) {
        NewLine();
      } else {
        cursor_col_ = next_stop;
      }
      break;
    }
    case 10:
    case 13:
      NewLine();
      break;
    case 11:
      // Byte 11 only homes the cursor; byte 12 also blanks the screen in the current colours.
      cursor_row_ = 1;
      cursor_col_ = 1;
      wrap_pending_ = false;
      break;
    case 12:
      FillBlank();
      cursor_row_ = 1;
      cursor_col_ = 1;
      wrap_pending_ = false;
      if (drawing_) DrawAll();
      break;
    case 28:
      // Bytes 28 to 31 move the cursor one cell, stop at the edges and never wrap or scroll; with
      // a wrap pending the sideways moves only cancel it.
      if (!wrap_pending_ && cursor_col_ < kScreenCols) ++cursor_col_;
      wrap_pending_ = false;
      break;
    case 29:
      if (!wrap_pending_ && cursor_col_ > 1) --cursor_col_;
      wrap_pending_ = false;
      break;
    case 30:
      if (cursor_row_ > 1) --cursor_row_;
      wrap_pending_ = false;
      break;
    case 31:
      if (cursor_row_ < kScreenRows) ++cursor_row_;
      wrap_pending_ = false;
      break;
    default:
      break;
  }
}

void Screen::DrawCell(int row, int col) {
  // A position sequence is sent only when the terminal cursor is elsewhere, so a run of cells
  // along a row costs one glyph each.
  if (drawn_row_ != row || drawn_col_ != col) {
    pending_output_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
  }
  const Cell& cell = CellAt(row, col);
  DrawColours(cell.foreground, cell.background);
  pending_output_ += Cp437GlyphUtf8(cell.code);
  drawn_row_ = row;
  // After column 80 a terminal of any width is at a place of its own; position anew.
  drawn_col_ = col < kScreenCols ? col + 1 : 0;
}

void Screen::DrawAll() {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) DrawCell(row, col);
  }
}

void Screen::DrawCursor() {
  // The terminal cursor is moved only if the last drawn position differs from the model cursor.
  if (drawn_row_ == cursor_row_ && drawn_col_ == cursor_col_) return;
  pending_output_ +=
      "\x1b[" + std::to_string(cursor_row_) + ';' + std::to_string(cursor_col_) + 'H';
  drawn_row_ = cursor_row_;
  drawn_col_ = cursor_col_;
}

void Screen::DrawColours(int foreground, int background) {
  if (foreground == drawn_foreground_ && background == drawn_background_) return;
  // Reset first so nothing else (bold, reverse) lingers; bright colours never rely on bold.
  const int foreground_base = (foreground & 8) != 0 ? 90 : 30;
  const int background_base = (background & 8) != 0 ? 100 : 40;
  pending_output_ += "\x1b[0;";
  pending_output_ += std::to_string(foreground_base + AnsiColour(foreground));
  pending_output_ += ';';
  pending_output_ += std::to_string(background_base + AnsiColour(background));
  // A foreground of 16 or more keeps the colour of its low bits and adds SGR 5, blinking.
  if (foreground >= 16) pending_output_ += ";5";
  pending_output_ += 'm';
  drawn_foreground_ = foreground;
  drawn_background_ = background;
}

void Screen::Flush() {
  if (!drawing_) return;
  DrawCursor();
  // Every public drawing method ends here, so all queued bytes go out in one write, after the
  // terminal cursor is put at the model cursor.
  terminal_.WriteBytes(pending_output_);
  pending_output_.clear();
}

}  // namespace ndr

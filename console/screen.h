// The 80 x 25 text screen: a model of cells that is the truth for reading back, drawn on the
// terminal as it changes.
//
// Rows and columns count from 1. Colours are the DOS text colours: foreground 0 to 31 (16 to 31
// are 0 to 15 blinking, drawn with SGR 5), background 0 to 15 (8 to 15 bright, as in DOS with
// blinking switched off). Anything else, and any cell outside the screen, is the fatal failure
// "Illegal function call".
//
// Writing shows each byte as its code page 437 glyph except these control bytes:
//   7  bell: beeps, the cursor stays
//   9  tab: the cursor moves to the next tab stop (columns 9, 17, ..., 73), no cell changes;
//      from column 73 on it goes to column 1 of the next row
//   10, 13  new line: column 1 of the next row
//   11  cursor home: row 1, column 1
//   12  clear screen: all cells blank in the current colours, cursor home
//   28, 29, 30, 31  cursor right, left, up, down by one cell, stopping at the screen's edge
// After a glyph in column 80 the cursor stays in column 80 with a wrap pending: the next glyph
// goes to column 1 of the next row, while a new line, a cursor move or a position clears the
// wrap. A new line or wrap below row 25 scrolls the screen up one row; the new row 25 is blank
// in the current colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fatal.h"

namespace ndr {

class Terminal;

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;
inline constexpr int kMaxForeground = 31;
inline constexpr int kMaxBackground = 15;

inline constexpr CallSite kSiteScreenSetColors{kConsoleSegment, 0x0101};
inline constexpr CallSite kSiteScreenLocate{kConsoleSegment, 0x0102};
inline constexpr CallSite kSiteScreenReadCharacter{kConsoleSegment, 0x0103};

struct Cell {
  std::uint8_t code = 0x20;
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  // Starts blank, light grey on black, cursor home; draws nothing until the first operation.
  // Draws on `terminal` only when its output is a terminal.
  explicit Screen(Terminal& terminal);

  void SetColors(std::int16_t foreground, std::int16_t background);
  // Blanks every cell in the current colours; cursor home.
  void ClearScreen();
  void Locate(std::int16_t row, std::int16_t col);
  // Writes at the cursor; the cursor moves on by the text's length (control bytes act).
  void WriteText(std::string_view text);
  // Writes the text, then moves the cursor to column 1 of the next row.
  void WriteLine(std::string_view text);
  // Like WriteText, but every byte is shown as its glyph; for redrawing cells read back.
  void WriteGlyphs(std::string_view text);
  // The character code displayed at the cell.
  std::uint8_t ReadCharacter(std::int16_t row, std::int16_t col);

  // Inspection of the model; row and col must lie on the screen.
  const Cell& CellAt(int row, int col) const { return cells_[Index(row, col)]; }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  bool wrap_pending() const { return wrap_pending_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

 private:
  static std::size_t Index(int row, int col) {
    return static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1));
  }
  void Write(std::string_view text, bool controls_act);
  void PutGlyph(std::uint8_t code);
  void NewLine();
  void ScrollUp();
  void FillBlank();
  void ControlByte(std::uint8_t code);

  // Drawing on the terminal, collected per operation and sent in one write.
  void DrawCell(int row, int col);
  void DrawAll();
  void DrawCursor();
  void DrawColours(int foreground, int background);
  void Flush();

  Terminal& terminal_;
  bool drawing_;
  std::array<Cell, kScreenRows * kScreenCols> cells_{};
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  bool wrap_pending_ = false;
  int foreground_ = 7;
  int background_ = 0;

  std::string pending_output_;
  // Where the terminal's cursor is and which colours it uses; 0 / -1 when not known.
  int drawn_row_ = 0;
  int drawn_col_ = 0;
  int drawn_foreground_ = -1;
  int drawn_background_ = -1;
};

}  // namespace ndr

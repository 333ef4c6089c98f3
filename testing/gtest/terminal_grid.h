// Test-only: a small terminal that replays the bytes the screen draws, so a test can compare what
// a real terminal would show with the screen model.
#pragma once

#include <string_view>
#include <vector>

#include "console/screen.h"

namespace ndr::testing {

class TerminalGrid {
 public:
  // A terminal larger than the screen, as the drawing must not rely on the terminal's size.
  TerminalGrid(int rows = 30, int cols = 100);

  // Understands cursor position (CSI r;c H), SGR (0, 5, 30-37, 40-47, 90-97, 100-107), erase
  // display (CSI 2 J), the bell, and UTF-8 code page 437 glyphs; anything else fails the test.
  void Replay(std::string_view bytes);

  // The cell as code page 437 code and DOS colours (foreground + 16 when blinking).
  const Cell& At(int row, int col) const { return cells_[(row - 1) * cols_ + (col - 1)]; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  int bells() const { return bells_; }

 private:
  void Sgr(std::string_view parameters);
  void Put(std::uint8_t code);

  int rows_;
  int cols_;
  std::vector<Cell> cells_;
  int row_ = 1;
  int col_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  bool blink_ = false;
  int bells_ = 0;
};

}  // namespace ndr::testing

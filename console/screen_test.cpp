// The 80x25 screen model: colours, cells, the cursor, wrapping, scrolling and control bytes.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/code_page_437.h"
#include "testing/fake_terminal.h"
#include "testing/fatal_capture.h"
#include "testing/gtest/terminal_grid.h"

namespace ndr {
namespace {

using testing::FakeTerminal;
using testing::FatalError;
using testing::ScopedFatalThrows;

// The character codes of one row of the model, as an 80-byte string, so a whole row can be
// compared in one expectation; colours are ignored.
std::string RowText(const Screen& screen, int row) {
  std::string text;
  for (int col = 1; col <= kScreenCols; ++col)
    text += static_cast<char>(screen.CellAt(row, col).code);
  return text;
}

// What a terminal shows after replaying everything drawn must equal the model, cell by cell.
void ExpectTerminalMatchesModel(const FakeTerminal& terminal, const Screen& screen) {
  // The grid replays every byte drawn since the screen was made, so this checks the sum of all
  // operations, not only the last one.
  testing::TerminalGrid grid;
  grid.Replay(terminal.output);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      Cell want = screen.CellAt(row, col);
      if (want.code == 0) want.code = 0x20;  // both show as a blank
      // ASSERT, not EXPECT: the first differing cell ends the check, so one broken draw reports
      // once instead of up to 2000 times.
      ASSERT_EQ(grid.At(row, col), want) << "cell " << row << "," << col;
    }
  }
  // The drawn cursor must end where the model's cursor is, or later output would land in the wrong
  // cell.
  EXPECT_EQ(grid.cursor_row(), screen.cursor_row());
  EXPECT_EQ(grid.cursor_col(), screen.cursor_col());
}

TEST(ScreenTest, StartsBlankLightGreyOnBlackAndDrawsNothing) {
  FakeTerminal terminal;
  Screen screen(terminal);
  // Both corners hold the Cell defaults, a blank in light grey 7 on black 0, and not one byte has
  // been sent before the first operation.
  EXPECT_EQ(screen.CellAt(1, 1), (Cell{0x20, 7, 0}));
  EXPECT_EQ(screen.CellAt(25, 80), (Cell{0x20, 7, 0}));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_col(), 1);
  EXPECT_EQ(terminal.output, "");
}

TEST(ScreenTest, ColourRanges) {
  ScopedFatalThrows fatal_throws;
  struct Case {
    int foreground, background;
    bool legal;
  };
  // Each bound is tried from both sides: 31 and 15 are legal, while 32, 16 and -1 are refused.
  const Case cases[] = {
      {0, 0, true},   {31, 0, true},  {0, 15, true},  {31, 15, true},
      {-1, 0, false}, {32, 0, false}, {0, -1, false}, {0, 16, false},
  };
  for (const Case& c : cases) {
    // A fresh screen for each case, so a refused pair cannot leave colours behind for the next
    // case.
    FakeTerminal terminal;
    Screen screen(terminal);
    SCOPED_TRACE(::testing::Message() << c.foreground << " on " << c.background);
    if (c.legal) {
      screen.SetColors(static_cast<std::int16_t>(c.foreground),
                       static_cast<std::int16_t>(c.background));
      EXPECT_EQ(screen.foreground(), c.foreground);
      EXPECT_EQ(screen.background(), c.background);
    } else {
      try {
        screen.SetColors(static_cast<std::int16_t>(c.foreground),
                         static_cast<std::int16_t>(c.background));
        ADD_FAILURE() << "no fatal failure";
      } catch (const FatalError& error) {
        EXPECT_EQ(error.code, ErrorCode::kIllegalFunctionCall);
        // The offset tells which screen call raised the failure; SetColors reports its own site.
        EXPECT_EQ(error.site.offset, kSiteScreenSetColors.offset);
      }
      // A refused pair changes nothing: in {0, -1} the foreground 0 is legal, yet it must not be
      // stored when the background is refused.
      EXPECT_EQ(screen.foreground(), 7);  // unchanged
    }
  }
}

TEST(ScreenTest, CellsOutsideTheScreenAreIllegal) {
  ScopedFatalThrows fatal_throws;
  struct Case {
    int row, col;
  };
  // One past each edge, both coordinates negative, and 32767, the largest value an int16_t
  // argument can carry.
  const Case cases[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}, {32767, 1}};
  for (const Case& c : cases) {
    FakeTerminal terminal;
    Screen screen(terminal);
    const auto row = static_cast<std::int16_t>(c.row);
    const auto col = static_cast<std::int16_t>(c.col);
    try {
      screen.Locate(row, col);
      ADD_FAILURE() << "Locate " << c.row << "," << c.col;
    } catch (const FatalError& error) {
      EXPECT_EQ(error.code, ErrorCode::kIllegalFunctionCall);
      EXPECT_EQ(error.site.offset, kSiteScreenLocate.offset);
    }
    // ReadCharacter applies the same bounds but reports its own site.
    try {
      screen.ReadCharacter(row, col);
      ADD_FAILURE() << "ReadCharacter " << c.row << "," << c.col;
    } catch (const FatalError& error) {
      EXPECT_EQ(error.site.offset, kSiteScreenReadCharacter.offset);
    }
  }
  FakeTerminal terminal;
  Screen screen(terminal);
  // The extreme cells themselves are legal; (25, 80), the last cell, reads back as a blank.
  screen.Locate(25, 80);
  screen.Locate(1, 1);
  EXPECT_EQ(screen.ReadCharacter(25, 80), 0x20);
}

TEST(ScreenTest, WriteTextFillsCellsInCurrentColoursAndMovesTheCursor) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.SetColors(14, 1);
  screen.Locate(3, 5);
  // 0x01, 0xDB and 0x7F are not control bytes, so they are stored as codes and drawn as the glyphs
  // in the expected output.
  screen.WriteText("A\x01\xDB\x7F");
  EXPECT_EQ(screen.CellAt(3, 5), (Cell{'A', 14, 1}));
  EXPECT_EQ(screen.CellAt(3, 6), (Cell{0x01, 14, 1}));
  EXPECT_EQ(screen.CellAt(3, 7), (Cell{0xDB, 14, 1}));
  EXPECT_EQ(screen.CellAt(3, 8), (Cell{0x7F, 14, 1}));
  // Writing colours only the cells it writes; the next cell keeps its default colours.
  EXPECT_EQ(screen.CellAt(3, 9), (Cell{0x20, 7, 0}));
  EXPECT_EQ(screen.ReadCharacter(3, 6), 0x01);
  EXPECT_EQ(screen.cursor_row(), 3);
  // Four bytes from column 5 leave the cursor at 5 + 4 = 9.
  EXPECT_EQ(screen.cursor_col(), 9);
  // The exact bytes: position, colours (DOS blue 1 is ANSI 4, yellow 14 bright ANSI 3), glyphs.
  EXPECT_EQ(terminal.output, "\x1b[3;5H\x1b[0;93;44mA\u263A\u2588\u2302");
}

TEST(ScreenTest, EveryDosColourMapsToItsSgrCode) {
  // DOS:     0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 light grey, +8 bright.
  const int want_foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int colour = 0; colour < 16; ++colour) {
    FakeTerminal terminal;
    Screen screen(terminal);
    screen.SetColors(static_cast<std::int16_t>(colour), static_cast<std::int16_t>(colour));
    screen.WriteText("x");
    // The background code is the foreground code plus 10; colour 9, bright blue, must give
    // "\x1b[0;94;104mx".
    const std::string want = "\x1b[0;" + std::to_string(want_foreground[colour]) + ';' +
                             std::to_string(want_foreground[colour] + 10) + "mx";
    EXPECT_NE(terminal.output.find(want), std::string::npos) << "colour " << colour;
  }
  FakeTerminal terminal;
  Screen screen(terminal);
  // Foreground 20 is red 4 plus the blink bit 16, so SGR 31 with ";5" after the colours.
  screen.SetColors(20, 0);  // 16 + red: blinking red
  screen.WriteText("x");
  EXPECT_NE(terminal.output.find("\x1b[0;31;40;5mx"), std::string::npos);
}

TEST(ScreenTest, AGlyphInColumn80LeavesAWrapPendingUntilTheNextGlyph) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.Locate(1, 79);
  // 'A' lands in column 79 and 'B' in column 80; the cursor stays at 80 instead of moving to row
  // 2.
  screen.WriteText("AB");
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_col(), 80);
  EXPECT_TRUE(screen.wrap_pending());
  // The pending wrap sends 'C' to (2, 1), and the cursor moves on to column 2.
  screen.WriteText("C");
  EXPECT_EQ(screen.CellAt(2, 1).code, 'C');
  EXPECT_EQ(screen.cursor_col(), 2);

  // A line that fills the row ends it once, not twice.
  screen.Locate(5, 1);
  // The 80th '=' leaves the wrap pending at (5, 80); the new line then clears it and goes to (6,
  // 1), not (7, 1).
  screen.WriteLine(std::string(80, '='));
  EXPECT_EQ(screen.cursor_row(), 6);
  EXPECT_EQ(screen.cursor_col(), 1);
  ExpectTerminalMatchesModel(terminal, screen);
}

TEST(ScreenTest, WritingPastRow25ScrollsUpAndBlanksTheNewRowInCurrentColours) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.Locate(1, 1);
  screen.WriteText("top");
  screen.Locate(2, 1);
  screen.WriteText("second");
  screen.SetColors(2, 4);
  screen.Locate(25, 80);
  // 'X' fills (25, 80) with the wrap pending; 'Y' wraps below row 25, so every row moves up one:
  // "top" is lost, "second" reaches row 1 and 'X' reaches (24, 80).
  screen.WriteText("XY");
  EXPECT_EQ(RowText(screen, 1).substr(0, 6), "second");
  EXPECT_EQ(screen.CellAt(24, 80), (Cell{'X', 2, 4}));
  EXPECT_EQ(screen.CellAt(25, 1), (Cell{'Y', 2, 4}));
  // The new row 25 is blanked in the current green on red, not in the defaults.
  EXPECT_EQ(screen.CellAt(25, 2), (Cell{0x20, 2, 4}));
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.cursor_col(), 2);

  // An empty line from (25, 2) scrolls once more: 'Y' moves to row 24 and the cursor stays on row
  // 25.
  screen.WriteLine("");
  EXPECT_EQ(screen.CellAt(24, 1).code, 'Y');
  EXPECT_EQ(screen.cursor_row(), 25);
  ExpectTerminalMatchesModel(terminal, screen);
}

TEST(ScreenTest, ControlBytesAct) {
  struct Case {
    const char* name;
    std::string text;
    int start_row, start_col;
    int want_row, want_col;
  };
  // Tab stops are columns 9, 17, ... 73: from 10 to 17, from 1 to 9, from 72 to 73, and from 73 to
  // the next row.
  const Case cases[] = {
      {"bell", "\x07", 4, 10, 4, 10},
      {"tab to next stop", "\x09", 4, 10, 4, 17},
      {"tab from a stop", "\x09", 4, 1, 4, 9},
      {"tab from 72", "\x09", 4, 72, 4, 73},
      {"tab from 73 ends the row", "\x09", 4, 73, 5, 1},
      {"line feed", "\x0A", 4, 10, 5, 1},
      {"carriage return", "\x0D", 4, 10, 5, 1},
      {"home", "\x0B", 4, 10, 1, 1},
      {"right", "\x1C", 4, 10, 4, 11},
      {"right stops at 80", "\x1C", 4, 80, 4, 80},
      {"left", "\x1D", 4, 10, 4, 9},
      {"left stops at 1", "\x1D", 4, 1, 4, 1},
      {"up", "\x1E", 4, 10, 3, 10},
      {"up stops at row 1", "\x1E", 1, 10, 1, 10},
      {"down", "\x1F", 4, 10, 5, 10},
      {"down stops at row 25", "\x1F", 25, 10, 25, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal;
    Screen screen(terminal);
    screen.Locate(static_cast<std::int16_t>(c.start_row), static_cast<std::int16_t>(c.start_col));
    screen.WriteText(c.text);
    EXPECT_EQ(screen.cursor_row(), c.want_row);
    EXPECT_EQ(screen.cursor_col(), c.want_col);
    // Control bytes move only the cursor; every row must still be all blanks.
    for (int row = 1; row <= kScreenRows; ++row) {
      ASSERT_EQ(RowText(screen, row), std::string(80, ' ')) << "row " << row << " changed";
    }
  }
}

TEST(ScreenTest, BellSoundsOnTheTerminal) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.WriteText("\x07");
  testing::TerminalGrid grid;
  grid.Replay(terminal.output);
  // The bell reaches the terminal exactly once and changes no cell.
  EXPECT_EQ(grid.bells(), 1);
}

TEST(ScreenTest, FormFeedClearsInCurrentColours) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.Locate(10, 10);
  screen.WriteText("junk");
  screen.SetColors(15, 1);
  screen.WriteText(
      "\x0C"
      "A");
  EXPECT_EQ(screen.CellAt(1, 1), (Cell{'A', 15, 1}));
  // The form feed blanks "junk" at (10, 10) in the new colours 15 on 1, and 'A' then lands at
  // home.
  EXPECT_EQ(screen.CellAt(10, 10), (Cell{0x20, 15, 1}));
  EXPECT_EQ(screen.cursor_col(), 2);
  ExpectTerminalMatchesModel(terminal, screen);
}

TEST(ScreenTest, WriteGlyphsShowsControlBytesAsGlyphs) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.Locate(2, 2);
  screen.WriteGlyphs("\x07\x09\x0A\x0B\x0C\x0D\x1C\x1D\x1E\x1F");
  EXPECT_EQ(RowText(screen, 2).substr(1, 10), "\x07\x09\x0A\x0B\x0C\x0D\x1C\x1D\x1E\x1F");
  // All ten control bytes are stored as codes, and the cursor moves 10 columns, from 2 to 12.
  EXPECT_EQ(screen.cursor_col(), 12);
  ExpectTerminalMatchesModel(terminal, screen);
}

TEST(ScreenTest, ClearScreenBlanksEveryCellAndHomesTheCursor) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.Locate(25, 75);
  screen.WriteText("tail");
  screen.SetColors(7, 4);
  screen.ClearScreen();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      // Every cell takes the colours current at the clear, 7 on 4, not the defaults.
      ASSERT_EQ(screen.CellAt(row, col), (Cell{0x20, 7, 4})) << row << "," << col;
    }
  }
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_col(), 1);
  ExpectTerminalMatchesModel(terminal, screen);
}

TEST(ScreenTest, EveryGlyphReachesTheTerminalAsItsCode) {
  FakeTerminal terminal;
  Screen screen(terminal);
  for (int code = 0; code < 256; ++code) {
    // Codes are laid out 64 to a row: code 200 goes to row 1 + 3 = 4, column 1 + 8 = 9.
    screen.Locate(static_cast<std::int16_t>(1 + code / 64),
                  static_cast<std::int16_t>(1 + code % 64));
    screen.WriteGlyphs(std::string(1, static_cast<char>(code)));
  }
  // Replaying must map each drawn glyph back to its code, so the 256 glyphs drawn must all differ.
  ExpectTerminalMatchesModel(terminal, screen);
  // Spot checks against the PC's glyphs, independent of the table.
  EXPECT_EQ(Cp437GlyphUtf8(0x01), "\u263A");
  EXPECT_EQ(Cp437GlyphUtf8(0x0D), "\u266A");
  EXPECT_EQ(Cp437GlyphUtf8(0x1F), "\u25BC");
  EXPECT_EQ(Cp437GlyphUtf8(0x7F), "\u2302");
  EXPECT_EQ(Cp437GlyphUtf8(0xB3), "\u2502");
  EXPECT_EQ(Cp437GlyphUtf8(0xDA), "\u250C");
  EXPECT_EQ(Cp437GlyphUtf8(0xE1), "\u00DF");
  EXPECT_EQ(Cp437GlyphUtf8(0xFF), "\u00A0");
}

TEST(ScreenTest, DrawsNothingWhenOutputIsNotATerminal) {
  FakeTerminal terminal;
  terminal.output_is_terminal = false;
  Screen screen(terminal);
  screen.ClearScreen();
  screen.WriteLine("text\x07");
  // The model still changes while nothing is sent: neither the clear, the text nor the bell.
  EXPECT_EQ(terminal.output, "");
  EXPECT_EQ(screen.CellAt(1, 1).code, 't');
}

}  // namespace
}  // namespace ndr

// The shadowed frame on the screen model: frames, shadows, texts, and what the screen refuses.
#include "console/shadow_box.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "testing/fake_terminal.h"
#include "testing/fatal_capture.h"
#include "testing/gtest/terminal_grid.h"

namespace ndr {
namespace {

using testing::FakeTerminal;
using testing::FatalError;
using testing::ScopedFatalThrows;

// Green on red, distinct from the box's 15 on 1 and the shadow's 8 on 0, so a wrong colour in any
// cell shows.
constexpr std::uint8_t kTextForeground = 2;
constexpr std::uint8_t kTextBackground = 4;

// The text under the box: a different letter in every cell, green on red.
std::uint8_t BackgroundCode(int row, int col) {
  // Neighbouring cells differ; (1, 1) gives 7 + 1 = 8, 'I', and (2, 1) gives 15, 'P'.
  return static_cast<std::uint8_t>('A' + (row * 7 + col) % 26);
}

void FillWithText(Screen& screen) {
  screen.SetColors(kTextForeground, kTextBackground);
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line;
    for (int col = 1; col <= kScreenCols; ++col)
      line += static_cast<char>(BackgroundCode(row, col));
    // Each row is located afresh; the 80th byte leaves a wrap pending, so row 25 does not scroll
    // the screen.
    screen.Locate(static_cast<std::int16_t>(row), 1);
    screen.WriteText(line);
  }
}

struct Box {
  int top, left, bottom, right;
};

// The screen a single-line box with one-byte sides leaves, built cell by cell from its shape.
Cell ExpectedCell(const Box& box, std::uint8_t fg, std::uint8_t bg, int row, int col) {
  const bool in_box = row >= box.top && row <= box.bottom && col >= box.left && col <= box.right;
  // The right shadow covers the two columns right of the box on rows top + 1 to bottom; the row
  // under the box is shaded from left + 2 to right + 2. Shaded cells keep the text's codes in 8 on
  // 0.
  const bool right_shadow =
      (col == box.right + 1 || col == box.right + 2) && row > box.top && row <= box.bottom;
  const bool under_shadow = row == box.bottom + 1 && col >= box.left + 2 && col <= box.right + 2;
  if (right_shadow || under_shadow) return Cell{BackgroundCode(row, col), 8, 0};
  if (!in_box) return Cell{BackgroundCode(row, col), kTextForeground, kTextBackground};
  std::uint8_t code = 0x20;
  if (row == box.top) {
    // Corners on the ends of the top and bottom rows, the horizontal line between them, and the
    // side on the inner rows.
    code = col == box.left ? 0xDA : col == box.right ? 0xBF : 0xC4;
  } else if (row == box.bottom) {
    code = col == box.left ? 0xC0 : col == box.right ? 0xD9 : 0xC4;
  } else if (col == box.left || col == box.right) {
    code = 0xB3;
  }
  return Cell{code, fg, bg};
}

void ExpectScreen(const Screen& screen, const Box& box, std::uint8_t fg, std::uint8_t bg) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      ASSERT_EQ(screen.CellAt(row, col), ExpectedCell(box, fg, bg, row, col))
          << "cell " << row << "," << col;
    }
  }
}

// No code 0 occurs on these screens, so the cells are compared as they are, and the cursor is not
// compared.
void ExpectTerminalMatchesModel(const FakeTerminal& terminal, const Screen& screen) {
  testing::TerminalGrid grid;
  grid.Replay(terminal.output);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      ASSERT_EQ(grid.At(row, col), screen.CellAt(row, col)) << "cell " << row << "," << col;
    }
  }
}

TEST(DrawShadowBoxTest, DefaultFramesShadowAndTheCallersTexts) {
  struct Case {
    const char* name;
    Box box;
  };
  // "sides touching" has right = left + 1, so the width is 0 and the edges and blanks are empty
  // strings; {1, 1, 24, 78} is the largest box whose shadow fits.
  const Case cases[] = {
      {"the usual box", {5, 10, 10, 30}},
      {"no inner rows", {5, 10, 6, 30}},
      {"sides touching (no edge, no blanks)", {5, 10, 10, 11}},
      {"at the screen's limits", {1, 1, 24, 78}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal;
    Screen screen(terminal);
    FillWithText(screen);
    std::string top_frame, bottom_frame, side;
    DrawShadowBox(screen, static_cast<std::int16_t>(c.box.top),
                  static_cast<std::int16_t>(c.box.left), static_cast<std::int16_t>(c.box.bottom),
                  static_cast<std::int16_t>(c.box.right), 15, 1, top_frame, bottom_frame, side);
    ExpectScreen(screen, c.box, 15, 1);
    EXPECT_EQ(top_frame, "\xDA\xC4\xBF");
    EXPECT_EQ(bottom_frame, "\xC0\xC4\xD9");
    EXPECT_EQ(side, "\xB3");
    EXPECT_EQ(screen.foreground(), 15);
    EXPECT_EQ(screen.background(), 1);
    EXPECT_EQ(screen.cursor_row(), c.box.bottom + 1);
    // The last shadow cell is in column right + 2; with right 78 that is column 80, which leaves
    // the cursor there with a wrap pending, hence the min.
    EXPECT_EQ(screen.cursor_col(), std::min(c.box.right + 3, kScreenCols));
    ExpectTerminalMatchesModel(terminal, screen);
  }
}

TEST(DrawShadowBoxTest, GivenFrameTextsAreUsedAndLeftAlone) {
  FakeTerminal terminal;
  Screen screen(terminal);
  std::string top_frame = "\xC9\xCD\xBB";
  std::string bottom_frame = "\xC8\xCD\xBC";
  std::string side = "\xBA";
  DrawShadowBox(screen, 2, 2, 4, 6, 14, 0, top_frame, bottom_frame, side);
  EXPECT_EQ(top_frame, "\xC9\xCD\xBB");
  EXPECT_EQ(side, "\xBA");
  // The middle byte is repeated right - left - 1 = 6 - 2 - 1 = 3 times, and the inside gets 3
  // blanks.
  const std::string want[] = {"\xC9\xCD\xCD\xCD\xBB", "\xBA   \xBA", "\xC8\xCD\xCD\xCD\xBC"};
  for (int i = 0; i < 3; ++i) {
    std::string row;
    for (int col = 2; col <= 6; ++col) row += static_cast<char>(screen.CellAt(2 + i, col).code);
    EXPECT_EQ(row, want[i]) << "row " << 2 + i;
  }
}

TEST(DrawShadowBoxTest, ALongerSideTextPushesTheRightShadowAlong) {
  // The shadow is written at the cursor after the right side, and reads the cells right of the
  // box after the side is drawn, so with a two-byte side it repeats that side's bytes.
  FakeTerminal terminal;
  Screen screen(terminal);
  FillWithText(screen);
  std::string top_frame, bottom_frame, side = "[]";
  DrawShadowBox(screen, 2, 2, 4, 8, 15, 1, top_frame, bottom_frame, side);
  // On row 3, "[]" fills columns 2 and 3 and five blanks fill 4 to 8, so the right side lands in 9
  // and 10, and its bytes, read back there, are shaded at 11 and 12.
  EXPECT_EQ(screen.CellAt(3, 2), (Cell{'[', 15, 1}));
  EXPECT_EQ(screen.CellAt(3, 9), (Cell{'[', 15, 1}));
  EXPECT_EQ(screen.CellAt(3, 10), (Cell{']', 15, 1}));
  EXPECT_EQ(screen.CellAt(3, 11), (Cell{'[', 8, 0}));
  EXPECT_EQ(screen.CellAt(3, 12), (Cell{']', 8, 0}));
  // Row 4 is the bottom row: its right corner ends in column 8, so its shadow covers 9 and 10 with
  // the text's own letters.
  EXPECT_EQ(screen.CellAt(4, 9), (Cell{BackgroundCode(4, 9), 8, 0}));
}

TEST(DrawShadowBoxTest, ControlGlyphsUnderTheShadowStayGlyphs) {
  FakeTerminal terminal;
  Screen screen(terminal);
  FillWithText(screen);
  screen.Locate(6, 31);
  screen.WriteGlyphs("\x0C\x0D");
  screen.Locate(11, 15);
  screen.WriteGlyphs("\x0B\x07");
  std::string top_frame, bottom_frame, side;
  DrawShadowBox(screen, 5, 10, 10, 30, 15, 1, top_frame, bottom_frame, side);
  // (6, 31) is in the right shadow and (11, 15) in the row under the box; written as text, the
  // form feed would clear the screen, but the frame and (1, 1) must survive.
  EXPECT_EQ(screen.CellAt(6, 31), (Cell{0x0C, 8, 0}));
  EXPECT_EQ(screen.CellAt(6, 32), (Cell{0x0D, 8, 0}));
  EXPECT_EQ(screen.CellAt(11, 15), (Cell{0x0B, 8, 0}));
  EXPECT_EQ(screen.CellAt(11, 16), (Cell{0x07, 8, 0}));
  EXPECT_EQ(screen.CellAt(5, 10).code, 0xDA);
  EXPECT_EQ(screen.CellAt(1, 1).code, BackgroundCode(1, 1));
}

TEST(DrawShadowBoxTest, WhatTheScreenCannotDoEndsTheProgram) {
  ScopedFatalThrows fatal_throws;
  struct Case {
    const char* name;
    Box box;
    int foreground;
    std::string top_frame, bottom_frame;
    CallSite want_site;
  };
  // With right 79 or 80 the first failure is the read of column right + 2, past column 80; right
  // 81 fails at the first Locate. Bottom 25 fails reading row 26. With right <= left the width is
  // negative: it fails at the blanks if there is an inner row, else at the top edge. A one-byte
  // text has no middle byte to repeat.
  const Case cases[] = {
      {"right 79", {5, 10, 10, 79}, 15, "", "", kSiteScreenReadCharacter},
      {"right 80", {5, 10, 10, 80}, 15, "", "", kSiteScreenReadCharacter},
      {"right 81", {5, 10, 10, 81}, 15, "", "", kSiteScreenLocate},
      {"bottom 25", {20, 10, 25, 30}, 15, "", "", kSiteScreenReadCharacter},
      {"top 0", {0, 10, 5, 30}, 15, "", "", kSiteScreenLocate},
      {"left 0", {5, 0, 10, 30}, 15, "", "", kSiteScreenLocate},
      {"right = left", {5, 10, 10, 10}, 15, "", "", kSiteShadowBoxBlanks},
      {"right < left, no inner row", {5, 10, 6, 8}, 15, "", "", kSiteShadowBoxTopEdge},
      {"one-byte top text", {5, 10, 10, 30}, 15, "+", "", kSiteShadowBoxTopEdge},
      {"one-byte bottom text", {5, 10, 10, 30}, 15, "", "+", kSiteShadowBoxBottomEdge},
      {"foreground 32", {5, 10, 10, 30}, 32, "", "", kSiteScreenSetColors},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal;
    Screen screen(terminal);
    std::string top_frame = c.top_frame, bottom_frame = c.bottom_frame, side;
    try {
      DrawShadowBox(screen, static_cast<std::int16_t>(c.box.top),
                    static_cast<std::int16_t>(c.box.left), static_cast<std::int16_t>(c.box.bottom),
                    static_cast<std::int16_t>(c.box.right), static_cast<std::int16_t>(c.foreground),
                    1, top_frame, bottom_frame, side);
      ADD_FAILURE() << "no fatal failure";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.code, ErrorCode::kIllegalFunctionCall);
      // The segment is checked as well as the offset, so a failure from the wrong module cannot
      // pass.
      EXPECT_EQ(error.site.segment, c.want_site.segment);
      EXPECT_EQ(error.site.offset, c.want_site.offset);
    }
  }
}

TEST(DrawShadowBoxTest, AFailureLeavesTheScreenAsFarAsItWasDrawn) {
  ScopedFatalThrows fatal_throws;
  FakeTerminal terminal;
  Screen screen(terminal);
  std::string top_frame, bottom_frame, side;
  EXPECT_THROW(DrawShadowBox(screen, 5, 10, 10, 79, 15, 1, top_frame, bottom_frame, side),
               FatalError);
  // The failure comes on row 6, reading column 81, after the top corners and that row's sides are
  // drawn.
  EXPECT_EQ(screen.CellAt(5, 10), (Cell{0xDA, 15, 1}));
  EXPECT_EQ(screen.CellAt(5, 79), (Cell{0xBF, 15, 1}));
  EXPECT_EQ(screen.CellAt(6, 10), (Cell{0xB3, 15, 1}));
  EXPECT_EQ(screen.CellAt(6, 79), (Cell{0xB3, 15, 1}));
  // Row 7 is never reached, so (7, 10) keeps the defaults.
  EXPECT_EQ(screen.CellAt(5, 11), (Cell{0x20, 7, 0}));  // the edges come last
  EXPECT_EQ(screen.CellAt(7, 10), (Cell{0x20, 7, 0}));
}

}  // namespace
}  // namespace ndr

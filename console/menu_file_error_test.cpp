// The menu file error notice on the fake terminal: its screen and its end with code 0.
#include "console/menu_file_error.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "testing/fake_platform.h"
#include "testing/gtest/platform_calls.h"
#include "testing/gtest/terminal_grid.h"

namespace ndr {
namespace {

TEST(ShowMenuFileErrorTest, ShowsTheNoticeOnAClearedScreenAndEndsWithCode0) {
  testing::FakePlatform platform(true);
  testing::FakeTerminal& terminal = platform.fake_terminal;
  // An open file lets the test check that ending the program closes every file.
  FileHandle open = 0;
  ASSERT_EQ(testing::Create(platform, "OPEN.TXT", open), ErrorCode::kNone);
  Screen screen(terminal);
  // Every cell is filled with '#' in other colours first, so any cell the clear missed would show.
  screen.SetColors(14, 4);
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.Locate(static_cast<std::int16_t>(row), 1);
    screen.WriteText(std::string(80, '#'));
  }
  try {
    ShowMenuFileError(screen, platform);
    FAIL() << "returned";
  } catch (const testing::ExitCalled& ended) {
    EXPECT_EQ(ended.exit_code, 0);
  }
  EXPECT_EQ(platform.OpenFileCount(), 0U) << "the end closes every file";
  EXPECT_EQ(platform.fake_terminal.key_presses_waited, 0);

  const std::string title = "** MENU FILE ERROR **";
  const std::string line3 =
      "Cannot find NODEDUES.MNU or the file is corrupt.  Please remedy the problem";
  const std::string line4 = "and re-run the program.";
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      // By default a cell is a blank in colours 7 on 0; row 1 is the inverse bar across every
      // column, with the title starting at column 28.
      Cell want{0x20, 7, 0};
      if (row == 1) {
        want = Cell{0x20, 0, 7};
        if (col >= 28 && col < 28 + static_cast<int>(title.size())) want.code = title[col - 28];
      } else if (row == 3 && col <= static_cast<int>(line3.size())) {
        want.code = line3[col - 1];
      } else if (row == 4 && col <= static_cast<int>(line4.size())) {
        want.code = line4[col - 1];
      }
      ASSERT_EQ(screen.CellAt(row, col), want) << "cell " << row << "," << col;
    }
  }
  // The cursor is at row 5 because the last WriteLine moves it down from row 4.
  EXPECT_EQ(screen.cursor_row(), 5);
  EXPECT_EQ(screen.cursor_col(), 1);
  EXPECT_EQ(screen.foreground(), 7);
  EXPECT_EQ(screen.background(), 0);

  // Replaying the bytes sent to the terminal checks that the drawn output matches the screen model
  // cell for cell, cursor included.
  testing::TerminalGrid grid;
  grid.Replay(terminal.output);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      ASSERT_EQ(grid.At(row, col), screen.CellAt(row, col)) << "cell " << row << "," << col;
    }
  }
  EXPECT_EQ(grid.cursor_row(), 5);
  EXPECT_EQ(grid.cursor_col(), 1);
}

}  // namespace
}  // namespace ndr

// Key names for every key of the table, from the fake and the terminal keyboard, and redirected
// keys running out.
#include "console/read_key_name.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "console/keyboard.h"
#include "testing/fake_platform.h"

namespace ndr {
namespace {

// Plays PC key codes as the keyboard primitive gives them; empty entries are polls that find
// nothing.
class ScriptedKeyboard final : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::deque<std::string> polls) : polls_(std::move(polls)) {}
  std::string PollKey() override {
    ++poll_count;
    if (polls_.empty()) throw std::logic_error("polled past the script");
    std::string key = polls_.front();
    polls_.pop_front();
    return key;
  }
  void AwaitInput() override { ++await_count; }
  int poll_count = 0;
  int await_count = 0;

 private:
  std::deque<std::string> polls_;
};

std::string Ext(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

TEST(ReadKeyNameTest, NamesEveryKeyOfTheTable) {
  struct Case {
    std::string key;
    std::string want;
  };
  const Case cases[] = {
      {Ext(15), "BACKTAB"},
      {Ext(72), "UP"},
      {Ext(80), "DOWN"},
      {Ext(77), "RIGHT"},
      {Ext(75), "LEFT"},
      {Ext(82), "INSERT"},
      {Ext(83), "DELETE"},
      {Ext(71), "HOME"},
      {Ext(79), "END"},
      {Ext(73), "PAGEUP"},
      {Ext(81), "PAGEDOWN"},
      {Ext(59), "F1"},
      {Ext(60), "F2"},
      {Ext(61), "F3"},
      {Ext(62), "F4"},
      {Ext(63), "F5"},
      {Ext(64), "F6"},
      {Ext(65), "F7"},
      {Ext(66), "F8"},
      {Ext(67), "F9"},
      {Ext(68), "F10"},
      // Ordinary keys: the four control bytes by name, everything else as it is.
      {"\x08", "BACKSPACE"},
      {"\x09", "TAB"},
      {"\x1b", "ESC"},
      {"\x0d", "ENTER"},
      {"H", "H"},
      {"P", "P"},
      {"K", "K"},
      {"M", "M"},
      {"D", "D"},
      {"a", "a"},
      {"z", "z"},
      {"\x0f", "\x0f"},
      {"\x0a", "\x0a"},
      {"\xe9", "\xe9"},
      {"\x7f", "\x7f"},
      {" ", " "},
      // Extended keys without a name: their scan code's byte, tested for the control bytes.
      {Ext(30), "\x1e"},
      {Ext(27), "ESC"},
      {Ext(8), "BACKSPACE"},
      {Ext(9), "TAB"},
      {Ext(13), "ENTER"},
      {Ext(58), ":"},
      {Ext(69), "E"},
      {Ext(84), "T"},
      {Ext(133), "\x85"},
      {Ext(3), "\x03"},
  };
  for (const Case& c : cases) {
    ScriptedKeyboard keyboard({c.key});
    EXPECT_EQ(ReadKeyName(keyboard), c.want) << "key of " << c.key.size() << " bytes, last "
                                             << int(static_cast<unsigned char>(c.key.back()));
  }
}

TEST(ReadKeyNameTest, PollsUntilAKeyComesAndRestsBetweenPolls) {
  ScriptedKeyboard keyboard({"", "", "", "q"});
  EXPECT_EQ(ReadKeyName(keyboard), "q");
  EXPECT_EQ(keyboard.poll_count, 4);
  EXPECT_EQ(keyboard.await_count, 3);
}

TEST(ReadKeyNameTest, ReadsTheTerminalKeyboard) {
  testing::FakePlatform platform(true);
  testing::FakeTerminal& terminal = platform.fake_terminal;
  terminal.input_chunks = {"",
                           "\x1b[Z\x1b[21~\x7f"
                           "e"};
  TerminalKeyboard keyboard(platform);
  EXPECT_EQ(ReadKeyName(keyboard), "BACKTAB");
  EXPECT_EQ(ReadKeyName(keyboard), "F10");
  EXPECT_EQ(ReadKeyName(keyboard), "BACKSPACE");
  EXPECT_EQ(ReadKeyName(keyboard), "e");
}

// Alt keys keep their scan code's byte, as on the PC: Alt+] (scan code 27) reads as ESC.
TEST(ReadKeyNameTest, NamesAltKeysFromATerminal) {
  struct Case {
    std::string sent;
    std::string want;
  };
  const Case cases[] = {
      {"\x1b" + std::string("a"), "\x1e"},
      {"\x1b" + std::string("A"), "\x1e"},
      {"\x1b" + std::string("1"), "x"},
      {"\x1b]", "ESC"},
      {"\x1b[", "\x1a"},
      {"\x1b\x7f", "\x0e"},
      {"\x1b\r", "\x1c"},
      {"\x1b\t", "\xa5"},
      {"\x1b\x1b", "\x01"},
      {"\x1b\x1b[A", "\x98"},
  };
  for (const Case& c : cases) {
    testing::FakePlatform platform(true);
    platform.fake_terminal.input_chunks = {c.sent};
    TerminalKeyboard keyboard(platform);
    EXPECT_EQ(ReadKeyName(keyboard), c.want) << ::testing::PrintToString(c.sent);
  }
}

TEST(ReadKeyNameTest, RedirectedInputThatRunsOutEndsTheProgramNormally) {
  testing::FakePlatform platform(true);
  testing::FakeTerminal& terminal = platform.fake_terminal;
  terminal.input_is_terminal = false;
  terminal.input_chunks = {"\r"};
  terminal.input_ends = true;
  TerminalKeyboard keyboard(platform);
  EXPECT_EQ(ReadKeyName(keyboard), "ENTER");
  try {
    ReadKeyName(keyboard);
    FAIL() << "returned without a key";
  } catch (const testing::ExitCalled& ended) {
    EXPECT_EQ(ended.exit_code, 0);
  }
}

}  // namespace
}  // namespace ndr

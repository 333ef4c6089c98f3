// The terminal keyboard: one key per poll, the short wait for the rest of a sequence, redirected
// input.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "testing/fake_platform.h"

namespace ndr {
namespace {

using testing::ExitCalled;
using testing::FakePlatform;
using testing::FakeTerminal;

// Builds an extended key the way the keyboard returns it: a zero byte followed by the scan code's
// byte.
std::string Ext(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

TEST(TerminalKeyboardTest, NothingWaitingIsTheEmptyTextAndRawModeIsOn) {
  FakePlatform platform(true);
  FakeTerminal& terminal = platform.fake_terminal;
  TerminalKeyboard keyboard(platform);
  // With no bytes waiting, PollTerminal enters raw mode, reads once with wait 0, finds nothing
  // and, since input has not ended, returns the empty text.
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_TRUE(terminal.raw_mode);
  EXPECT_EQ(terminal.read_waits_ms, std::vector<int>{0});  // a test, not a wait
}

TEST(TerminalKeyboardTest, KeysArrivingInOneReadComeOnePerPoll) {
  FakePlatform platform(true);
  FakeTerminal& terminal = platform.fake_terminal;
  // All of these keys arrive in one read; each poll decodes only the first key and leaves the rest
  // in waiting_bytes_ for the next poll, and "\x7f" comes out as Backspace "\x08".
  terminal.input_chunks = {"a\x1b[A\x1bOP\r\x7f"};
  TerminalKeyboard keyboard(platform);
  EXPECT_EQ(keyboard.PollKey(), "a");
  EXPECT_EQ(keyboard.PollKey(), Ext(72));
  EXPECT_EQ(keyboard.PollKey(), Ext(59));
  EXPECT_EQ(keyboard.PollKey(), "\r");
  EXPECT_EQ(keyboard.PollKey(), "\x08");
  EXPECT_EQ(keyboard.PollKey(), "");
}

TEST(TerminalKeyboardTest, TheRestOfASequenceMayArriveDuringTheShortWait) {
  FakePlatform platform(true);
  FakeTerminal& terminal = platform.fake_terminal;
  // Each chunk is one read: wait 0 brings "\x1b", which the decoder cannot finish, so a short read
  // brings "[", then "1", then "5~" completes the sequence, which gives one test read and three
  // short waits.
  terminal.input_chunks = {"\x1b", "[", "1", "5~"};
  TerminalKeyboard keyboard(platform);
  EXPECT_EQ(keyboard.PollKey(), Ext(63));
  EXPECT_EQ(terminal.read_waits_ms,
            (std::vector<int>{0, kEscapeWaitMs, kEscapeWaitMs, kEscapeWaitMs}));
}

TEST(TerminalKeyboardTest, ALoneEscapeIsTheEscapeKeyOnceTheWaitRunsOut) {
  FakePlatform platform(true);
  FakeTerminal& terminal = platform.fake_terminal;
  // The empty chunk is a short wait that brought nothing, so the decoder is asked again with no
  // more bytes expected and the lone Escape becomes a key; "x" comes on the next poll.
  terminal.input_chunks = {"\x1b", "", "x"};
  TerminalKeyboard keyboard(platform);
  EXPECT_EQ(keyboard.PollKey(), "\x1b");
  EXPECT_EQ(keyboard.PollKey(), "x");
}

// Each chunk is one read; an empty one is a short wait that ran out.
TEST(TerminalKeyboardTest, EscapeAndAKeyWithinTheShortWaitAreTheAltKey) {
  struct Case {
    std::deque<std::string> chunks;
    std::vector<std::string> want_keys;
  };
  const Case cases[] = {
      {{"\x1b" + std::string("a")}, {Ext(30)}},
      {{"\x1b", "a"}, {Ext(30)}},
      {{"\x1b", "", "a"}, {"\x1b", "a"}},  // Esc, a pause, then a letter: two keys
      {{"\x1b[", ""}, {Ext(26)}},          // Alt+[ with nothing after it
      {{"\x1b", "", "["}, {"\x1b", "["}},
      {{"\x1b", "O", ""}, {Ext(24)}},
      {{"\x1b\x1b", ""}, {Ext(1)}},
      {{"\x1b", "\x1b", "[A"}, {Ext(152)}},
  };
  // Each case gets a fresh platform and keyboard so no waiting bytes or ended input carry over
  // from the case before.
  for (const Case& c : cases) {
    FakePlatform platform(true);
    platform.fake_terminal.input_chunks = c.chunks;
    TerminalKeyboard keyboard(platform);
    std::vector<std::string> got;
    // Polling stops at the first empty poll, so want_keys must hold every key the chunks yield.
    for (std::string key = keyboard.PollKey(); !key.empty(); key = keyboard.PollKey()) {
      got.push_back(key);
    }
    EXPECT_EQ(got, c.want_keys) << ::testing::PrintToString(c.chunks);
  }
}

TEST(TerminalKeyboardTest, AwaitInputWaitsOnlyWhenNothingIsWaiting) {
  FakePlatform platform(true);
  FakeTerminal& terminal = platform.fake_terminal;
  terminal.input_chunks = {"ab"};
  TerminalKeyboard keyboard(platform);
  // With nothing waiting, AwaitInput reads once with wait -1; both bytes then wait in
  // waiting_bytes_ and come one per poll.
  keyboard.AwaitInput();
  EXPECT_EQ(terminal.read_waits_ms, std::vector<int>{-1});
  EXPECT_EQ(keyboard.PollKey(), "a");
  EXPECT_EQ(keyboard.PollKey(), "b");
}

TEST(TerminalKeyboardTest, RedirectedInputIsOneByteKeyPerPollWithoutDecoding) {
  FakePlatform platform(true);
  FakeTerminal& terminal = platform.fake_terminal;
  // Input that is not a terminal is read one byte per read and returned undecoded, so raw mode is
  // never entered.
  terminal.input_is_terminal = false;
  terminal.input_chunks = {"\x1b[A\x7f"};
  terminal.input_ends = true;
  TerminalKeyboard keyboard(platform);
  EXPECT_EQ(keyboard.PollKey(), "\x1b");
  EXPECT_EQ(keyboard.PollKey(), "[");
  EXPECT_EQ(keyboard.PollKey(), "A");
  EXPECT_EQ(keyboard.PollKey(), "\x7f");
  EXPECT_FALSE(terminal.raw_mode);
  // With the bytes used up and input ended, PollRedirected calls EndProgram, which the fake turns
  // into an ExitCalled exception.
  try {
    keyboard.PollKey();
    FAIL() << "the exhausted input did not end the program";
  } catch (const ExitCalled& ended) {
    EXPECT_EQ(ended.exit_code, 0);
  }
}

TEST(TerminalKeyboardTest, RedirectedInputNotYetThereIsNoKey) {
  FakePlatform platform(true);
  FakeTerminal& terminal = platform.fake_terminal;
  terminal.input_is_terminal = false;
  // The empty first chunk is a read that brought nothing without ending the input, so the poll
  // returns the empty text instead of ending the program.
  terminal.input_chunks = {"", "z"};
  TerminalKeyboard keyboard(platform);
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_EQ(keyboard.PollKey(), "z");
}

}  // namespace
}  // namespace ndr

// Terminal input sequences decoded into PC key codes: every common form of each key, unknown and
// unfinished sequences.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ndr {
namespace {

std::string Ext(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

std::string Hex(std::string_view bytes) {
  std::string out;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
    out += ' ';
  }
  return out;
}

struct Case {
  std::string sent;
  std::string want_key;
};

// A whole key sequence decodes to its PC key and uses every byte.
void ExpectWholeSequences(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const DecodedKey decoded = DecodeKey(c.sent, true);
    EXPECT_EQ(decoded.consumed_bytes, c.sent.size()) << Hex(c.sent);
    EXPECT_EQ(Hex(decoded.key), Hex(c.want_key)) << Hex(c.sent);
  }
}

TEST(KeyDecoderTest, CursorAndEditingKeysInEveryCommonForm) {
  ExpectWholeSequences({
      // CSI (xterm normal mode)          SS3 (application cursor mode)
      {"\x1b[A", Ext(72)},  {"\x1bOA", Ext(72)},   // Up
      {"\x1b[B", Ext(80)},  {"\x1bOB", Ext(80)},   // Down
      {"\x1b[C", Ext(77)},  {"\x1bOC", Ext(77)},   // Right
      {"\x1b[D", Ext(75)},  {"\x1bOD", Ext(75)},   // Left
      {"\x1b[H", Ext(71)},  {"\x1bOH", Ext(71)},   // Home (xterm)
      {"\x1b[F", Ext(79)},  {"\x1bOF", Ext(79)},   // End (xterm)
      {"\x1b[1~", Ext(71)}, {"\x1b[4~", Ext(79)},  // Home, End: VT220, tmux, Linux console
      {"\x1b[7~", Ext(71)}, {"\x1b[8~", Ext(79)},  // Home, End: rxvt
      {"\x1b[2~", Ext(82)},                        // Insert
      {"\x1b[3~", Ext(83)},                        // Delete
      {"\x1b[5~", Ext(73)},                        // PgUp
      {"\x1b[6~", Ext(81)},                        // PgDn
      {"\x1b[Z", Ext(15)},                         // Shift+Tab
  });
}

TEST(KeyDecoderTest, FunctionKeysInEveryCommonForm) {
  ExpectWholeSequences({
      {"\x1bOP", Ext(59)},    {"\x1bOQ", Ext(60)},   {"\x1bOR", Ext(61)},   {"\x1bOS", Ext(62)},
      {"\x1b[11~", Ext(59)},  {"\x1b[12~", Ext(60)}, {"\x1b[13~", Ext(61)}, {"\x1b[14~", Ext(62)},
      {"\x1b[[A", Ext(59)},   {"\x1b[[B", Ext(60)},  {"\x1b[[C", Ext(61)},  {"\x1b[[D", Ext(62)},
      {"\x1b[[E", Ext(63)},   {"\x1b[15~", Ext(63)}, {"\x1b[17~", Ext(64)}, {"\x1b[18~", Ext(65)},
      {"\x1b[19~", Ext(66)},  {"\x1b[20~", Ext(67)}, {"\x1b[21~", Ext(68)}, {"\x1b[23~", Ext(133)},
      {"\x1b[24~", Ext(134)},
  });
}

TEST(KeyDecoderTest, ModifiedKeysTakeThePcScanCodes) {
  ExpectWholeSequences({
      {"\x1b[1;2A", Ext(72)},    // Shift+Up: the PC has no code of its own
      {"\x1b[1;5A", Ext(141)},   // Ctrl+Up
      {"\x1b[1;3A", Ext(152)},   // Alt+Up
      {"\x1b[1;5D", Ext(115)},   // Ctrl+Left
      {"\x1b[1;5C", Ext(116)},   // Ctrl+Right
      {"\x1b[1;7C", Ext(116)},   // Ctrl+Alt+Right: Ctrl wins
      {"\x1b[5;5~", Ext(132)},   // Ctrl+PgUp
      {"\x1b[1;2P", Ext(84)},    // Shift+F1 (xterm)
      {"\x1bO2P", Ext(84)},      // Shift+F1 (older xterm)
      {"\x1b[15;5~", Ext(98)},   // Ctrl+F5
      {"\x1b[21;3~", Ext(113)},  // Alt+F10
      {"\x1b[2$", Ext(82)},      // rxvt Shift+Insert
      {"\x1b[11^", Ext(94)},     // rxvt Ctrl+F1
      {"\x1b[7@", Ext(119)},     // rxvt Ctrl+Shift+Home
      {"\x1b[a", Ext(72)},       // rxvt Shift+Up
      {"\x1bOd", Ext(115)},      // rxvt Ctrl+Left
  });
}

TEST(KeyDecoderTest, OrdinaryBytesAndTheApplicationKeypad) {
  ExpectWholeSequences({
      {"a", "a"},
      {"H", "H"},
      {"\r", "\r"},
      {"\t", "\t"},
      {"\x08", "\x08"},
      {"\x7f", "\x08"},  // Backspace sends DEL on most terminals
      {"\xe9", "\xe9"},
      {"\x03", "\x03"},
      {std::string(1, '\0'), Ext(3)},  // Ctrl+Space / Ctrl+@
      {"\x1bOM", "\r"},
      {"\x1bOp", "0"},
      {"\x1bOy", "9"},
      {"\x1bOk", "+"},
  });
}

TEST(KeyDecoderTest, UnknownSequencesAreSwallowedWhole) {
  ExpectWholeSequences({
      {"\x1b[99~", ""},    // no such key
      {"\x1b[200~", ""},   // bracketed paste start
      {"\x1b[?1;2c", ""},  // a device attribute report
      {"\x1b[1;5X", ""},
      {"\x1b[[Z", ""},
      {"\x1bOz", ""},
  });
}

TEST(KeyDecoderTest, OnlyTheFirstKeyIsTaken) {
  const std::string sent = "\x1b[Ax\x1bOP";
  DecodedKey first = DecodeKey(sent, true);
  EXPECT_EQ(first.consumed_bytes, 3u);
  EXPECT_EQ(first.key, Ext(72));
  DecodedKey second = DecodeKey(std::string_view(sent).substr(3), true);
  EXPECT_EQ(second.consumed_bytes, 1u);
  EXPECT_EQ(second.key, "x");
}

TEST(KeyDecoderTest, UnfinishedSequencesWaitOrBecomeALoneEscape) {
  const std::string unfinished[] = {"\x1b",   "\x1b[1", "\x1b[1;", "\x1b[1;5",
                                    "\x1b[[", "\x1bO2", "\x1b[15", "\x1b\x1b[1"};
  for (const std::string& sent : unfinished) {
    EXPECT_EQ(DecodeKey(sent, true).consumed_bytes, 0u) << Hex(sent);
    const DecodedKey timed_out = DecodeKey(sent, false);
    EXPECT_EQ(timed_out.consumed_bytes, 1u) << Hex(sent);
    EXPECT_EQ(timed_out.key, "\x1b") << Hex(sent);
  }
}

TEST(KeyDecoderTest, AltWithATypingKeyIsItsPcAltCode) {
  // The key's bytes, which the terminal sends after ESC.
  struct Case {
    std::string key;
    std::string want_key;
  };
  // clang-format off
  const Case cases[] = {
      // Letters, either case: the three rows of the keyboard. Only the capital O begins sequences.
      {"q", Ext(16)}, {"Q", Ext(16)}, {"p", Ext(25)}, {"o", Ext(24)}, {"a", Ext(30)},
      {"A", Ext(30)}, {"l", Ext(38)}, {"z", Ext(44)}, {"M", Ext(50)},
      // The digit row, also with Shift held.
      {"1", Ext(120)}, {"!", Ext(120)}, {"9", Ext(128)}, {"0", Ext(129)}, {")", Ext(129)},
      {"-", Ext(130)}, {"_", Ext(130)}, {"=", Ext(131)}, {"+", Ext(131)},
      // Punctuation with Alt codes on the enhanced keyboard.
      {"{", Ext(26)}, {"]", Ext(27)}, {"}", Ext(27)}, {";", Ext(39)}, {":", Ext(39)},
      {"'", Ext(40)}, {"\"", Ext(40)}, {"`", Ext(41)}, {"~", Ext(41)}, {"\\", Ext(43)},
      {"|", Ext(43)}, {",", Ext(51)}, {"<", Ext(51)}, {".", Ext(52)}, {">", Ext(52)},
      {"/", Ext(53)}, {"?", Ext(53)},
      // Control keys: Backspace as DEL or BS, Tab, Enter.
      {"\x7f", Ext(14)}, {"\x08", Ext(14)}, {"\t", Ext(165)}, {"\r", Ext(28)},
      {" ", " "},  // Alt+Space is the space character on the PC
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string sent = "\x1b" + c.key;
    const DecodedKey decoded = DecodeKey(sent, true);
    EXPECT_EQ(decoded.consumed_bytes, 2u) << Hex(sent);
    EXPECT_EQ(Hex(decoded.key), Hex(c.want_key)) << Hex(sent);
  }
}

TEST(KeyDecoderTest, EscapeBeforeACursorOrFunctionKeyIsItsAltForm) {
  ExpectWholeSequences({
      {"\x1b\x1b[A", Ext(152)},     // Alt+Up
      {"\x1b\x1bOD", Ext(155)},     // Alt+Left, application cursor mode
      {"\x1b\x1b[5~", Ext(153)},    // Alt+PgUp
      {"\x1b\x1bOP", Ext(104)},     // Alt+F1
      {"\x1b\x1b[24~", Ext(140)},   // Alt+F12
      {"\x1b\x1b[2$", Ext(162)},    // Alt+Shift+Insert: Alt wins over Shift
      {"\x1b\x1b[1;5A", Ext(141)},  // Ctrl+Up stays: Ctrl wins over Alt
      {"\x1b\x1b[Z", Ext(165)},     // Alt+Shift+Tab
      {"\x1b\x1b[99~", ""},         // no such key: swallowed whole
  });
}

// Everything has arrived and the short wait has run out: the keys, in order.
TEST(KeyDecoderTest, KeysOfAFinishedInput) {
  struct Case {
    std::string sent;
    std::vector<std::string> want_keys;
  };
  const Case cases[] = {
      {"\x1b[", {Ext(26)}},    // Alt+[
      {"\x1bO", {Ext(24)}},    // Alt+Shift+O
      {"\x1b\x1b", {Ext(1)}},  // Alt+Esc
      {"\x1b", {"\x1b"}},
      {"\x1b" + std::string("ab"), {Ext(30), "b"}},
      {"\x1b\x1bx", {Ext(1), "x"}},
      {"\x1b[\r", {Ext(26), "\r"}},
      {"\x1b[\x1b[A", {Ext(26), Ext(72)}},
      {"\x1bO\x1bOP", {Ext(24), Ext(59)}},
      {"\x1b\x1b[", {"\x1b", Ext(26)}},
      {"\x1b\x1b[1", {"\x1b", "\x1b", "[", "1"}},
      {"\x1b\x1bOM", {"\x1b", "\r"}},  // keypad Enter has no Alt form here
      // No Alt form: the Escape key, then the key on its own.
      {"\x1b\x01", {"\x1b", "\x01"}},
      {"\x1b\n", {"\x1b", "\n"}},
      {std::string("\x1b\0", 2), {"\x1b", Ext(3)}},
      {"\x1b\xe9", {"\x1b", "\xe9"}},
  };
  for (const Case& c : cases) {
    std::string_view rest = c.sent;
    std::vector<std::string> got;
    while (!rest.empty()) {
      const DecodedKey decoded = DecodeKey(rest, false);
      ASSERT_GT(decoded.consumed_bytes, 0u) << Hex(c.sent);
      ASSERT_LE(decoded.consumed_bytes, rest.size()) << Hex(c.sent);
      if (!decoded.key.empty()) got.push_back(Hex(decoded.key));
      rest.remove_prefix(decoded.consumed_bytes);
    }
    std::vector<std::string> want;
    for (const std::string& key : c.want_keys) want.push_back(Hex(key));
    EXPECT_EQ(got, want) << Hex(c.sent);
  }
}

TEST(KeyDecoderTest, EscapeAndAKeyThatMayBeginASequenceWaitForTheRest) {
  for (const std::string sent : {"\x1b[", "\x1bO", "\x1b\x1b", "\x1b\x1bO"}) {
    EXPECT_EQ(DecodeKey(sent, true).consumed_bytes, 0u) << Hex(sent);
  }
}

TEST(KeyDecoderTest, ABrokenOffSequenceIsDroppedUpToTheByteThatBrokeIt) {
  const DecodedKey decoded = DecodeKey("\x1b[1\rx", true);
  EXPECT_EQ(decoded.consumed_bytes, 3u);
  EXPECT_EQ(decoded.key, "");
  const std::string endless = "\x1b[" + std::string(40, '1');
  EXPECT_EQ(DecodeKey(endless, true).key, "");
  EXPECT_GT(DecodeKey(endless, true).consumed_bytes, 0u);
}

}  // namespace
}  // namespace ndr

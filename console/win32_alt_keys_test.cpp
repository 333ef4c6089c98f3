// Alt keys read the same from the Windows console's key events as from a terminal's bytes.
#include <windows.h>

#include <string>

#include "console/key_decoder.h"
#include "gtest/gtest.h"
#include "platform/win32_terminal.h"

namespace ndr {
namespace {

// A PC extended key: a zero byte, then the code.
std::string Ext(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

TEST(Win32AltKeyTest, ConsoleAndTerminalGiveOneCodeForEachAltKey) {
  constexpr KeyModifiers kAlt{.alt = true};
  constexpr KeyModifiers kAltShift{.shift = true, .alt = true};
  struct Case {
    const char* name;
    WORD virtual_key;
    WORD scan_code;
    char16_t character;
    KeyModifiers modifiers;
    std::string terminal_bytes;  // all of them sent, the short wait run out
    std::string want;
  };
  // clang-format off
  const Case cases[] = {
      {"Alt+A",        'A', 0x1E, u'a', kAlt,      "\x1b" "a",    Ext(30)},
      {"Alt+Shift+A",  'A', 0x1E, u'A', kAltShift, "\x1b" "A",    Ext(30)},
      {"Alt+Q",        'Q', 0x10, u'q', kAlt,      "\x1bq",       Ext(16)},
      {"Alt+P",        'P', 0x19, u'p', kAlt,      "\x1bp",       Ext(25)},
      {"Alt+L",        'L', 0x26, u'l', kAlt,      "\x1bl",       Ext(38)},
      {"Alt+Z",        'Z', 0x2C, u'z', kAlt,      "\x1bz",       Ext(44)},
      {"Alt+M",        'M', 0x32, u'm', kAlt,      "\x1bm",       Ext(50)},
      {"Alt+Shift+O",  'O', 0x18, u'O', kAltShift, "\x1bO",       Ext(24)},
      {"Alt+1",        '1', 0x02, u'1', kAlt,      "\x1b" "1",    Ext(120)},
      {"Alt+Shift+1",  '1', 0x02, u'!', kAltShift, "\x1b!",       Ext(120)},
      {"Alt+0",        '0', 0x0B, u'0', kAlt,      "\x1b" "0",    Ext(129)},
      {"Alt+-", VK_OEM_MINUS, 0x0C, u'-', kAlt,    "\x1b-",       Ext(130)},
      {"Alt+=", VK_OEM_PLUS,  0x0D, u'=', kAlt,    "\x1b=",       Ext(131)},
      {"Alt+[", VK_OEM_4,     0x1A, u'[', kAlt,    "\x1b[",       Ext(26)},
      {"Alt+]", VK_OEM_6,     0x1B, u']', kAlt,    "\x1b]",       Ext(27)},
      {"Alt+;", VK_OEM_1,     0x27, u';', kAlt,    "\x1b;",       Ext(39)},
      {"Alt+'", VK_OEM_7,     0x28, u'\'', kAlt,   "\x1b'",       Ext(40)},
      {"Alt+`", VK_OEM_3,     0x29, u'`', kAlt,    "\x1b`",       Ext(41)},
      {"Alt+\\", VK_OEM_5,    0x2B, u'\\', kAlt,   "\x1b\\",      Ext(43)},
      {"Alt+,", VK_OEM_COMMA, 0x33, u',', kAlt,    "\x1b,",       Ext(51)},
      {"Alt+.", VK_OEM_PERIOD, 0x34, u'.', kAlt,   "\x1b.",       Ext(52)},
      {"Alt+/", VK_OEM_2,     0x35, u'/', kAlt,    "\x1b/",       Ext(53)},
      {"Alt+Backspace", VK_BACK, 0x0E, 0x08, kAlt, "\x1b\x7f",    Ext(14)},
      {"Alt+Enter", VK_RETURN, 0x1C, u'\r', kAlt,  "\x1b\r",      Ext(28)},
      {"Alt+Tab",   VK_TAB,    0x0F, u'\t', kAlt,  "\x1b\t",      Ext(165)},
      {"Alt+Esc",   VK_ESCAPE, 0x01, 0x1B, kAlt,   "\x1b\x1b",    Ext(1)},
      {"Alt+Up, xterm", VK_UP, 0x48, 0, kAlt,      "\x1b[1;3A",   Ext(152)},
      {"Alt+Up, rxvt",  VK_UP, 0x48, 0, kAlt,      "\x1b\x1b[A",  Ext(152)},
      {"Alt+F1",        VK_F1, 0x3B, 0, kAlt,      "\x1b\x1bOP",  Ext(104)},
      {"Alt+Space", VK_SPACE,   0x39, u' ', kAlt,    "\x1b ",       " "},  // a PC types the blank
  };
  // clang-format on
  for (const Case& c : cases) {
    // The console path takes the virtual key, scan code, character and modifiers of one key event.
    EXPECT_EQ(PcKeyFromKeyEvent(c.virtual_key, c.scan_code, c.character, c.modifiers), c.want)
        << c.name << " from the console";
    // Both forms of Alt+Up from a terminal, the xterm modifier sequence and the rxvt escape
    // doubled before the plain sequence, must decode to the same key.
    const DecodedKey decoded = DecodeKey(c.terminal_bytes, false);
    // Every byte must be consumed, so no trailing byte is left over to be read as a second key.
    EXPECT_EQ(decoded.consumed_bytes, c.terminal_bytes.size()) << c.name << " from a terminal";
    EXPECT_EQ(decoded.key, c.want) << c.name << " from a terminal";
  }
}

}  // namespace
}  // namespace ndr

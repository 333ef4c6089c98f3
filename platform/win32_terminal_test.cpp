// Console key events to PC key codes.
#include "platform/win32_terminal.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/child_process.h"
#include "testing/temp_directory.h"
#include "testing/win32_console_child.h"

namespace ndr {
namespace {

std::string Ext(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

TEST(Win32KeyTest, KeyEventsGiveThePcKeyCodes) {
  constexpr KeyModifiers kPlain{};
  constexpr KeyModifiers kShift{.shift = true};
  constexpr KeyModifiers kCtrl{.ctrl = true};
  constexpr KeyModifiers kAlt{.alt = true};
  constexpr KeyModifiers kAltGr{.ctrl = true, .alt = true};
  struct Case {
    const char* name;
    WORD virtual_key;
    WORD scan_code;
    char16_t character;
    KeyModifiers modifiers;
    std::string want;
  } cases[] = {
      {"a", 'A', 0x1E, u'a', kPlain, "a"},
      {"Shift+A", 'A', 0x1E, u'A', kShift, "A"},
      {"Ctrl+A", 'A', 0x1E, 1, kCtrl, "\x01"},
      {"Alt+A", 'A', 0x1E, u'a', kAlt, Ext(0x1E)},
      {"Alt+1", '1', 0x02, u'1', kAlt, Ext(0x78)},
      {"Alt+=", VK_OEM_PLUS, 0x0D, u'=', kAlt, Ext(0x83)},
      {"AltGr+Q types @", 'Q', 0x10, u'@', kAltGr, "@"},
      {"e acute in code page 437", 0xDE, 0x28, u'\u00E9', kPlain, "\x82"},
      {"Enter", VK_RETURN, 0x1C, u'\r', kPlain, "\r"},
      {"Escape", VK_ESCAPE, 0x01, 0x1B, kPlain, "\x1b"},
      {"Backspace", VK_BACK, 0x0E, 0x08, kPlain, "\x08"},
      {"Tab", VK_TAB, 0x0F, u'\t', kPlain, "\t"},
      {"Shift+Tab", VK_TAB, 0x0F, u'\t', kShift, Ext(0x0F)},
      {"Ctrl+Tab", VK_TAB, 0x0F, u'\t', kCtrl, Ext(0x94)},
      {"Up", VK_UP, 0x48, 0, kPlain, Ext(0x48)},
      {"Ctrl+Left", VK_LEFT, 0x4B, 0, kCtrl, Ext(0x73)},
      {"Alt+PgDn", VK_NEXT, 0x51, 0, kAlt, Ext(0xA1)},
      {"Shift+Home is Home", VK_HOME, 0x47, 0, kShift, Ext(0x47)},
      {"Delete", VK_DELETE, 0x53, 0, kPlain, Ext(0x53)},
      {"F1", VK_F1, 0x3B, 0, kPlain, Ext(0x3B)},
      {"Shift+F1", VK_F1, 0x3B, 0, kShift, Ext(0x54)},
      {"Ctrl+F10", VK_F10, 0x44, 0, kCtrl, Ext(0x67)},
      {"Alt+F4", VK_F4, 0x3E, 0, kAlt, Ext(0x6B)},
      {"F11", VK_F11, 0x57, 0, kPlain, Ext(0x85)},
      {"Shift+F12", VK_F12, 0x58, 0, kShift, Ext(0x88)},
      {"Shift alone", VK_SHIFT, 0x2A, 0, kShift, ""},
      {"Caps Lock", VK_CAPITAL, 0x3A, 0, kPlain, ""},
      {"Windows key", VK_LWIN, 0x5B, 0, kPlain, ""},
      {"a key the PC lacks", VK_VOLUME_UP, 0x30, 0, kPlain, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcKeyFromKeyEvent(c.virtual_key, c.scan_code, c.character, c.modifiers), c.want)
        << c.name;
  }
}

// Whether the fatal prompt waits: only where a person can type. Wine gives no console a window
// (it runs them all without one here), so the case of a window is shown here alone.
TEST(Win32PromptTest, OnlyAConsoleWithAWindowTakesKeys) {
  struct Case {
    bool input_is_console;
    bool console_has_window;
    bool want;
  } cases[] = {
      {true, true, true},     // a console window, Windows Terminal
      {true, false, false},   // CREATE_NO_WINDOW: no one sees it, no one types
      {false, true, false},   // input from a file or pipe
      {false, false, false},  // DETACHED_PROCESS with redirected input
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsoleTakesKeys(c.input_is_console, c.console_has_window), c.want)
        << "console " << c.input_is_console << ", window " << c.console_has_window;
  }
}

// A front end starts the program on a console without a window; a failing run must not wait
// there for a key that no one can press.
TEST(Win32PromptTest, AFailingRunOnAConsoleWithoutAWindowEndsAtOnce) {
  testing::TempDirectory dir;
  testing::ChildRequest request;
  request.program = NDR_PROGRAM_PATH;
  request.environment = {{"NODEDUES", (dir.path() / "missing").string()}};
  request.working_directory = dir.path().string();
  const testing::HiddenConsoleResult result = testing::RunOnHiddenConsole(request, 30000);
  EXPECT_FALSE(result.timed_out) << "the run waited for a key on a console no one sees";
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_TRUE(dir.Names().empty());
}

// The prompt's key wait, run by a probe on a console of its own (tests/win32_console). Ctrl+C
// and Ctrl+Break answer it as a key does: the run has failed already, and the system's own end
// of the process would give the Ctrl+C status in place of 255.
testing::ChildResult RunKeyWaitProbe(const std::string& how) {
  testing::ChildRequest request;
  request.program = NDR_KEY_WAIT_PROBE_PATH;
  request.arguments = {how};
  return testing::RunChild(request);
}

constexpr char kWaitEnded[] = "the wait ended; the input mode is what it was\r\n";

TEST(Win32PromptTest, AKeyOrCtrlCAtTheKeyWaitIsItsKeyPress) {
  for (const std::string how : {"key", "ctrl-c"}) {
    const testing::ChildResult result = RunKeyWaitProbe(how);
    EXPECT_EQ(result.standard_error, kWaitEnded) << how;
    EXPECT_EQ(result.exit_code, 0) << how;
  }
}

TEST(Win32PromptTest, CtrlBreakAtTheKeyWaitIsItsKeyPress) {
  const testing::ChildResult result = RunKeyWaitProbe("ctrl-break");
  // Wine raises no Ctrl+Break event (GenerateConsoleCtrlEvent fails); Windows does.
  if (result.exit_code == 77) GTEST_SKIP() << result.standard_error;
  EXPECT_EQ(result.standard_error, kWaitEnded);
  EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
}  // namespace ndr

// A small console program for the terminal tests: draws frames over text, names the keys it
// reads, shows the notice screen, and runs into the fatal path. Not installed.
//
//   console_probe frame          text, two shadowed boxes, colours, glyphs; ends on a key
//   console_probe keys [LOG]     names each key on row 2 (and appends it to LOG); "q" ends
//   console_probe notice         the menu file error notice
//   console_probe fatal          raw keyboard, a pause for type-ahead, then a fatal failure
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "console/keyboard.h"
#include "console/menu_file_error.h"
#include "console/read_key_name.h"
#include "console/screen.h"
#include "console/shadow_box.h"
#include "platform/byte_text.h"
#include "platform/fatal.h"
#include "platform/host_platform.h"
#include "platform/platform.h"
#include "platform/program_end.h"
#include "platform/terminal.h"

namespace {

std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    out += ndr::HexDigit(byte >> 4);
    out += ndr::HexDigit(byte);
  }
  return out;
}

void FillWithText(ndr::Screen& screen, int last_row) {
  screen.SetColors(2, 4);
  for (int row = 1; row <= last_row; ++row) {
    std::string line;
    for (int col = 1; col <= ndr::kScreenCols; ++col) {
      line += static_cast<char>('A' + (row * 7 + col) % 26);
    }
    screen.Locate(static_cast<std::int16_t>(row), 1);
    screen.WriteText(line);
  }
}

int Frame(ndr::Screen& screen, ndr::Keyboard& keyboard) {
  FillWithText(screen, 20);
  std::string top, bottom, side;
  ndr::DrawShadowBox(screen, 3, 5, 9, 25, 15, 1, top, bottom, side);
  std::string double_top = "\xC9\xCD\xBB", double_bottom = "\xC8\xCD\xBC", double_side = "\xBA";
  ndr::DrawShadowBox(screen, 12, 40, 18, 70, 14, 4, double_top, double_bottom, double_side);
  screen.Locate(21, 1);
  for (int colour = 0; colour < 16; ++colour) {
    screen.SetColors(static_cast<std::int16_t>(15 - colour), static_cast<std::int16_t>(colour));
    screen.WriteText(std::string(1, static_cast<char>('a' + colour)));
  }
  screen.SetColors(20, 0);
  screen.WriteText("B");
  screen.SetColors(7, 0);
  std::string glyphs;
  for (int code = 1; code < 32; ++code) glyphs += static_cast<char>(code);
  glyphs += '\x7F';
  for (int code = 0xB0; code <= 0xDF; ++code) glyphs += static_cast<char>(code);
  screen.Locate(22, 1);
  screen.WriteGlyphs(glyphs);
  screen.Locate(23, 1);
  screen.WriteText("FRAME READY");
  ndr::ReadKeyName(keyboard);
  return 0;
}

int Keys(ndr::Screen& screen, ndr::Keyboard& keyboard, const char* log_path) {
  screen.SetColors(7, 0);
  screen.ClearScreen();
  screen.WriteText("KEYS READY");
  for (int count = 1;; ++count) {
    const std::string name = ndr::ReadKeyName(keyboard);
    if (log_path != nullptr) {
      std::ofstream log(log_path, std::ios::app);
      log << Hex(name) << '\n';
    }
    std::string line = "KEY " + std::to_string(count) + ' ' + Hex(name) + ' ';
    line.resize(ndr::kScreenCols, ' ');
    screen.Locate(2, 1);
    screen.WriteGlyphs(line);
    if (name == "q") return 0;
  }
}

void FatalRun(ndr::Screen& screen, ndr::Terminal& terminal) {
  screen.SetColors(7, 0);
  screen.ClearScreen();
  screen.WriteLine("FATAL READY");
  terminal.EnterRawMode();  // as an interactive program would be in
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  screen.Locate(26, 1);  // off the screen: fatal
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // The real platform, so the fatal report, its key prompt and every end are the program's own.
  std::unique_ptr<ndr::Platform> platform = ndr::MakeHostPlatform(argc, argv);
  const ndr::FatalPlatformScope fatal_platform(*platform);
  ndr::Terminal& terminal = platform->terminal();
  ndr::Screen screen(terminal);
  ndr::TerminalKeyboard keyboard(*platform);
  if (mode == "frame") ndr::EndProgram(*platform, Frame(screen, keyboard));
  if (mode == "keys")
    ndr::EndProgram(*platform, Keys(screen, keyboard, argc > 2 ? argv[2] : nullptr));
  if (mode == "notice") {
    FillWithText(screen, 25);
    ndr::ShowMenuFileError(screen, *platform);
  }
  if (mode == "fatal") FatalRun(screen, terminal);
  std::fputs("usage: console_probe frame|keys [LOG]|notice|fatal\n", stderr);
  return 2;
}

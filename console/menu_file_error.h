// The notice screen for a missing or damaged menu file.
#pragma once

namespace ndr {

class Screen;
class Terminal;

// Clears the screen, shows the menu file error notice (an inverse title bar, two message lines in
// light grey on black, cursor left at row 5, column 1) and ends the program normally: exit code
// 0, no key prompt.
[[noreturn]] void ShowMenuFileError(Screen& screen, Terminal& terminal);

}  // namespace ndr

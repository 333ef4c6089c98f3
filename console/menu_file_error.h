// The notice screen for a missing or damaged menu file.
#pragma once

namespace ndr {

class Platform;
class Screen;

// Clears the screen, shows the menu file error notice (an inverse title bar, two message lines in
// light grey on black, cursor left at row 5, column 1) and ends the program normally
// (EndProgram): exit code 0, no key prompt.
[[noreturn]] void ShowMenuFileError(Screen& screen, Platform& platform);

}  // namespace ndr

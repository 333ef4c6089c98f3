// The key reader: one key press as a text.
#pragma once

#include <string>

namespace ndr {

class Keyboard;

// Waits for one key press and returns it: an ordinary key as its own character (case kept), the
// cursor and editing keys, F1 to F10 and Shift+Tab as upper-case names ("UP", "PAGEDOWN", "F10",
// "BACKTAB"), Backspace, Tab, Escape and Enter as "BACKSPACE", "TAB", "ESC", "ENTER". Another
// extended key comes back as the single byte of its scan code. Never empty. With redirected
// input that runs out, the program ends normally inside the wait.
std::string ReadKeyName(Keyboard& keyboard);

}  // namespace ndr

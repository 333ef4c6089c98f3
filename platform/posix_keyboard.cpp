// The keyboard on POSIX hosts: the terminal's bytes, decoded into PC key codes.
#include <memory>

#include "console/keyboard.h"

namespace ndr {

std::unique_ptr<Keyboard> MakeHostKeyboard(Terminal& terminal) {
  return std::make_unique<TerminalKeyboard>(terminal);
}

}  // namespace ndr

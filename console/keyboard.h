// The keyboard over a terminal's bytes: escape sequences decoded into PC key codes.
#pragma once

#include <memory>
#include <string>

#include "platform/keyboard.h"

namespace ndr {

class Platform;
class Terminal;

// How long the rest of an escape sequence may take to arrive before a lone Escape is taken as the
// Escape key. Terminals send a sequence in one write; this only covers slow links.
inline constexpr int kEscapeWaitMs = 50;

// The keyboard on the platform's terminal. With a terminal as input: raw mode, escape sequences
// decoded into PC key codes, keys that arrive together returned one per poll. Otherwise each
// input byte is one ordinary key, and at the end of the input the program ends normally (exit
// code 0, EndProgram) from within the poll.
class TerminalKeyboard final : public Keyboard {
 public:
  explicit TerminalKeyboard(Platform& platform);
  std::string PollKey() override;
  void AwaitInput() override;

 private:
  std::string PollTerminal();
  std::string PollRedirected();
  void Read(int wait_ms);

  Platform& platform_;
  Terminal& terminal_;
  bool input_is_terminal_;
  std::string waiting_bytes_;
  bool input_ended_ = false;
};

// The keyboard of the platform's terminal: the console's own key events where the host has them
// (the Windows console), else TerminalKeyboard.
std::unique_ptr<Keyboard> MakeHostKeyboard(Platform& platform);

}  // namespace ndr

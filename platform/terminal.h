// The text terminal on standard input and output, owned by the platform: drawing bytes, raw key
// input, the fatal prompt's key. No system header is included here; each host implements this in
// its own file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace ndr {

// What one read of the input gave: the bytes that were waiting, and whether the input is
// exhausted (a file or pipe at its end, a terminal that hung up); nothing more will come then.
struct InputRead {
  std::string bytes;
  bool ended = false;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  virtual bool InputIsTerminal() = 0;
  virtual bool OutputIsTerminal() = 0;

  // Writes control sequences and UTF-8 glyphs to standard output, whole.
  virtual void WriteBytes(std::string_view bytes) = 0;

  // Input terminal to raw mode: no echo, no line editing, keys byte by byte. The modes in force
  // before are put back at every end of the program (EndProgram, and the signals that
  // end it). Repeated calls do nothing; without an input terminal nothing happens.
  virtual void EnterRawMode() = 0;
  // Puts the saved modes back now (and resets the colours if anything was drawn).
  virtual void RestoreModes() = 0;

  // Returns at most `max_bytes` waiting input bytes. Waits up to `wait_ms` for the first one:
  // 0 does not wait, a negative value waits as long as it takes.
  virtual InputRead ReadInput(std::size_t max_bytes, int wait_ms) = 0;
  // Drops whatever was typed and not read yet.
  virtual void DiscardTypeAhead() = 0;

  // The console's own key events, where they carry the PC scan codes (the Windows console);
  // nullptr where keys arrive as bytes, which the console decodes.
  virtual std::unique_ptr<Keyboard> ConsoleKeyboard() { return nullptr; }

  // The fatal prompt's wait: drops the type-ahead, waits for one key press without echo, drops
  // what the key left (a key may send several bytes), puts the modes back. Returns at once
  // without an input terminal, or when the input ends.
  virtual void WaitForKeyPress() = 0;
};

}  // namespace ndr

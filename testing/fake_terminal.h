// Test-only terminal: records what is drawn and the key prompts, plays scripted input.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/terminal.h"

namespace ndr::testing {

class FakeTerminal final : public Terminal {
 public:
  bool input_is_terminal = true;
  bool output_is_terminal = true;

  // Each ReadInput call takes from the front chunk (at most max_bytes of it); an empty chunk is a
  // read during which nothing arrived. When the chunks are used up, reads give nothing, or the
  // end of the input when `input_ends` is set.
  std::deque<std::string> input_chunks;
  bool input_ends = false;

  std::string output;              // every byte written
  std::vector<int> read_waits_ms;  // the wait of every ReadInput call, in order
  int raw_mode_entries = 0;        // calls that switched raw mode on
  bool raw_mode = false;
  int discards = 0;
  int key_presses_waited = 0;  // fatal prompts

  bool InputIsTerminal() override { return input_is_terminal; }
  bool OutputIsTerminal() override { return output_is_terminal; }
  void WriteBytes(std::string_view bytes) override { output += bytes; }
  void EnterRawMode() override;
  void RestoreModes() override { raw_mode = false; }
  InputRead ReadInput(std::size_t max_bytes, int wait_ms) override;
  void DiscardTypeAhead() override;
  void WaitForKeyPress() override { ++key_presses_waited; }
};

}  // namespace ndr::testing

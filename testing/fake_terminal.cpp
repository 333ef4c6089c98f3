// Test-only terminal.
#include "testing/fake_terminal.h"

namespace ndr::testing {

// Raw mode is switched on once until RestoreModes clears it, and never while input is redirected,
// so raw_mode_entries counts real switches.
void FakeTerminal::EnterRawMode() {
  if (raw_mode || !input_is_terminal) return;
  raw_mode = true;
  ++raw_mode_entries;
}

InputRead FakeTerminal::ReadInput(std::size_t max_bytes, int wait_ms) {
  read_waits_ms.push_back(wait_ms);
  InputRead result;
  if (input_chunks.empty()) {
    result.ended = input_ends;
    return result;
  }
  // A chunk longer than max_bytes is split over calls: with max_bytes 4, "hello" gives "hell" then
  // "o".
  std::string& front = input_chunks.front();
  result.bytes = front.substr(0, max_bytes);
  front.erase(0, max_bytes);
  if (front.empty()) input_chunks.pop_front();
  return result;
}

void FakeTerminal::DiscardTypeAhead() {
  ++discards;
  input_chunks.clear();
}

}  // namespace ndr::testing

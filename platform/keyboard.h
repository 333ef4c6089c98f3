// The keyboard primitive: a non-blocking test-and-read of one key press.
#pragma once

#include <string>

namespace ndr {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Nothing (empty) when no key press is waiting; else one byte (an ordinary key's character
  // code) or 0x00 and the scan code of an extended key.
  virtual std::string PollKey() = 0;
  // Lets the processor rest until input may have arrived; returns at once when a key is waiting.
  virtual void AwaitInput() = 0;
};

}  // namespace ndr

// The keyboard primitive over a terminal: raw bytes decoded into one key per poll.
#include "console/keyboard.h"

#include "console/key_decoder.h"
#include "platform/platform.h"
#include "platform/program_end.h"
#include "platform/terminal.h"

namespace ndr {
namespace {

constexpr std::size_t kReadChunkBytes = 256;

}  // namespace

TerminalKeyboard::TerminalKeyboard(Platform& platform)
    : platform_(platform),
      terminal_(platform.terminal()),
      input_is_terminal_(terminal_.InputIsTerminal()) {}

std::string TerminalKeyboard::PollKey() {
  return input_is_terminal_ ? PollTerminal() : PollRedirected();
}

void TerminalKeyboard::AwaitInput() {
  if (!waiting_bytes_.empty() || input_ended_) return;
  if (input_is_terminal_) terminal_.EnterRawMode();
  Read(-1);
}

void TerminalKeyboard::Read(int wait_ms) {
  const std::size_t max_bytes = input_is_terminal_ ? kReadChunkBytes : 1;
  InputRead got = terminal_.ReadInput(max_bytes, wait_ms);
  waiting_bytes_ += got.bytes;
  if (got.ended) input_ended_ = true;
}

std::string TerminalKeyboard::PollRedirected() {
  if (waiting_bytes_.empty() && !input_ended_) Read(0);
  if (!waiting_bytes_.empty()) {
    std::string key(1, waiting_bytes_.front());
    waiting_bytes_.erase(0, 1);
    return key;
  }
  if (input_ended_) EndProgram(platform_, 0);
  return {};
}

std::string TerminalKeyboard::PollTerminal() {
  terminal_.EnterRawMode();
  if (!input_ended_) Read(0);
  while (!waiting_bytes_.empty()) {
    DecodedKey decoded = DecodeKey(waiting_bytes_, !input_ended_);
    if (decoded.consumed_bytes == 0) {
      // The start of an escape sequence: give the rest a moment to arrive.
      const std::size_t had_bytes = waiting_bytes_.size();
      Read(kEscapeWaitMs);
      if (waiting_bytes_.size() > had_bytes) continue;
      decoded = DecodeKey(waiting_bytes_, false);
    }
    waiting_bytes_.erase(0, decoded.consumed_bytes);
    if (!decoded.key.empty()) return decoded.key;
  }
  // A terminal that hung up sends no more keys; ending here beats polling forever.
  if (input_ended_) EndProgram(platform_, 0);
  return {};
}

std::unique_ptr<Keyboard> MakeHostKeyboard(Platform& platform) {
  if (std::unique_ptr<Keyboard> keys = platform.terminal().ConsoleKeyboard(); keys != nullptr) {
    return keys;
  }
  return std::make_unique<TerminalKeyboard>(platform);
}

}  // namespace ndr

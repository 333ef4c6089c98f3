// Test-only: a built program run on a terminal of its own (a pseudo-terminal), as a user at a
// shell runs it, so a test can type keys, send signals and look at the terminal's modes after.
#pragma once

#include <string>

#include "testing/child_process.h"

namespace ndr::testing {

class TerminalChild {
 public:
  // Starts `request` with a new pseudo-terminal as its controlling terminal and its standard
  // input, output and error (output_reader_gone does not apply). error() tells why when the host
  // gives no pseudo-terminal.
  explicit TerminalChild(const ChildRequest& request);
  // A child still running is killed and reaped.
  ~TerminalChild();
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  const std::string& error() const { return error_; }
  // Reads the terminal until `text` has appeared in the child's output; false when `timeout_ms`
  // passed first.
  bool WaitForOutput(const std::string& text, int timeout_ms);
  // Waits until the child has switched echo off (to read single keys); false on timeout.
  bool WaitForEchoOff(int timeout_ms);
  // Keys typed at the terminal; the terminal's control characters act (Ctrl+C interrupts).
  void Type(const std::string& keys);
  void SendSignal(int signal_number);
  // Waits for the child's end; the output is everything the terminal showed.
  ChildResult Wait();
  // The names of the terminal modes that are not what they were before the child started
  // ("ECHO ICANON"); empty when the child left the terminal as it found it.
  std::string ChangedModes() const;

 private:
  std::string error_;
  int master_ = -1;
  int slave_ = -1;  // held open so the terminal and its modes outlive the child
  int pid_ = -1;
  std::string output_;
  unsigned long saved_input_modes_ = 0;
  unsigned long saved_local_modes_ = 0;
};

}  // namespace ndr::testing

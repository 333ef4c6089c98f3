// Test-only: runs a built program as a child process, as a user would from a shell.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ndr::testing {

struct ChildRequest {
  std::string program;                 // path of the executable
  std::vector<std::string> arguments;  // what follows the program's name, one item per word
  // The child's whole environment: nothing of the test's own environment is passed on.
  std::map<std::string, std::string> environment;
  std::string working_directory;  // empty: the test's own
  // Standard output a pipe whose reader has gone (as in `program | head -c0`): nothing written
  // there arrives, and the child finds the pipe broken.
  bool output_reader_gone = false;
  // Standard files (0 input, 1 output, 2 error) that the child starts without: closed on POSIX,
  // no handle on Windows. What it would have written there is lost.
  std::set<int> closed_standard_files;
  // Called with the child's process id as soon as it runs, from the thread that runs it, before
  // its output is read; for a test that acts on the child meanwhile from another thread.
  std::function<void(int process_id)> started;
};

struct ChildResult {
  std::string standard_output;  // every byte the child wrote there
  std::string standard_error;
  int exit_code = -1;  // -1 when the child did not exit by itself (a signal ended it)
  int signal = 0;      // the signal that ended it, else 0
};

// Runs the request with standard input from the null device and waits for the child's end. The
// child starts with every signal at its default action and none blocked, whatever the test's,
// as a shell starts a program. Several children may be run at once from different threads.
// A program that cannot be started gives exit code 127 and the reason in standard_error; a
// failure of the test machinery itself throws std::runtime_error.
ChildResult RunChild(const ChildRequest& request);

// True when this test process is a Windows program running under Wine.
bool RunningUnderWine();

}  // namespace ndr::testing

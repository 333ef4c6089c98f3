// The fatal key prompt on a real terminal: however the prompt is left (a key, a signal, Ctrl+C),
// the terminal gets back the modes it had. Ctrl+C (SIGINT) answers the prompt as a key does: the
// run has failed already, and its exit code says so.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "testing/temp_directory.h"
#include "testing/terminal_child.h"

namespace ndr {
namespace {

constexpr char kPrompt[] = "Hit any key to return to system";

TEST(PosixExitTest, EveryWayOutOfTheFatalPromptRestoresTheTerminal) {
  struct Case {
    const char* name;
    std::string keys;   // typed at the prompt, or
    int signal_number;  // sent to the program
    int want_signal;    // what ends it; 0: exit code 255
  };
  const Case cases[] = {
      {"a key", "x", 0, 0},           {"Ctrl+C", "\x03", 0, 0},
      {"SIGINT", "", SIGINT, 0},      {"SIGTERM", "", SIGTERM, SIGTERM},
      {"SIGHUP", "", SIGHUP, SIGHUP}, {"SIGQUIT", "", SIGQUIT, SIGQUIT},
  };
  for (const Case& c : cases) {
    testing::TempDirectory dir;
    testing::ChildRequest request;
    request.program = NDR_PROGRAM_PATH;
    // A data directory that does not exist: the run fails at once and prompts.
    request.environment = {{"NODEDUES", (dir.path() / "missing").string()}};
    request.working_directory = dir.path().string();
    testing::TerminalChild child(request);
    if (!child.error().empty()) GTEST_SKIP() << child.error();
    ASSERT_TRUE(child.WaitForOutput(kPrompt, 10000)) << c.name;
    ASSERT_TRUE(child.WaitForEchoOff(10000)) << c.name;
    if (!c.keys.empty()) child.Type(c.keys);
    if (c.signal_number != 0) child.SendSignal(c.signal_number);
    const testing::ChildResult result = child.Wait();
    EXPECT_EQ(child.ChangedModes(), "") << c.name;
    EXPECT_EQ(result.signal, c.want_signal) << c.name;
    if (c.want_signal == 0) {
      EXPECT_EQ(result.exit_code, 255) << c.name;
    }
    const std::string after = result.standard_output.substr(result.standard_output.find(kPrompt));
    EXPECT_EQ(after.find('x'), std::string::npos) << c.name << ": the key was echoed";
  }
}

}  // namespace
}  // namespace ndr

// The built program's lines on standard error where NODEDUES leads it to a directory without a
// package: the user must learn which files it left there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "testing/child_process.h"
#include "testing/diagnostic_line.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

using testing::DiagnosticLine;
using testing::TempDirectory;

TEST(DiagnosticProcessTest, AnEmptyDirectoryIsToldOfWhatWasCreatedThere) {
  struct Case {
    std::string name;
    bool set;  // NODEDUES set, to `value`
    std::string value;
    std::string want_config_line;  // before "NODEDUES.CFG was missing..."
  };
  const Case cases[] = {
      {"unset", false, "", "NODEDUES is not set, so the data directory is the current one; "},
      {"empty", true, "", "NODEDUES is empty, so the data directory is the current one; "},
  };
  for (const Case& c : cases) {
    TempDirectory work;
    testing::ChildRequest request;
    request.program = NDR_PROGRAM_PATH;
    if (c.set) request.environment = {{"NODEDUES", c.value}};
    request.working_directory = work.path().string();
    const testing::ChildResult result = testing::RunChild(request);
    EXPECT_EQ(result.exit_code, 0) << c.name;
    EXPECT_EQ(result.standard_output, "") << c.name;
    const std::string where = std::filesystem::canonical(work.path()).string();
    EXPECT_EQ(
        result.standard_error,
        DiagnosticLine(c.want_config_line + "NODEDUES.CFG was missing; created it empty in " +
                       where) +
            DiagnosticLine("net 0:0 has no files; created N0.IDX and N0.NOD empty in " + where))
        << c.name;
  }
}

}  // namespace
}  // namespace ndr

// How the built program ends at the edges of its process: a fatal end whose report has nowhere
// to go must still leave the list as far as it was written, and exit with 255.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/data_dir.h"
#include "testing/diagnostic_line.h"
#include "testing/records.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

using testing::ChildRequest;
using testing::ChildResult;
using testing::NodeSpec;
using testing::TempDirectory;

const std::string kLine = testing::SysopLine("Alpha");

// Net 2:250, the home net: `listings` index entries that name its one record, then, when
// `bad_entry`, an entry that names record -1, which ends the run with "Bad record number".
void WriteNet(const TempDirectory& dir, int listings, bool bad_entry) {
  NodeSpec alpha = testing::Sysop("Alpha");
  alpha.node = 1;
  std::vector<std::int16_t> entries(static_cast<std::size_t>(listings), 1);
  if (bad_entry) entries.push_back(-1);
  testing::DataDir data;
  data.Home(2, 250).Net(2, 250).Record(alpha).Entries(entries);
  data.WriteTo(dir.path());
}

TEST(ExitTest, StandardOutputWithoutAReaderCostsNoLineOfTheList) {
  struct Case {
    int listings;
    bool bad_entry;
  };
  // A few lines still in memory at the failure, and more than one buffer's worth.
  const Case cases[] = {{3, true}, {3000, true}, {3, false}};
  for (const Case& c : cases) {
    const std::string where =
        std::to_string(c.listings) + (c.bad_entry ? " lines, then a bad entry" : " lines");
    TempDirectory dir;
    WriteNet(dir, c.listings, c.bad_entry);
    ChildRequest request;
    request.program = NDR_PROGRAM_PATH;
    request.environment = {{"NODEDUES", dir.path().string()}};
    request.working_directory = dir.path().string();
    request.output_reader_gone = true;
    const ChildResult result = testing::RunChild(request);
    EXPECT_EQ(result.signal, 0) << where;
    EXPECT_EQ(result.exit_code, c.bad_entry ? 255 : 0) << where;
    // The line on standard error tells of the bad entry; a normal end says nothing.
    EXPECT_EQ(testing::IsOneFatalLine(result.standard_error), c.bad_entry) << where;
    if (!c.bad_entry) {
      EXPECT_EQ(result.standard_error, "") << where;
    }
    std::string list;
    for (int i = 0; i < c.listings; ++i) list += kLine;
    EXPECT_EQ(dir.Read("NDR-0003.TXT").size(), list.size()) << where;
    EXPECT_TRUE(dir.Read("NDR-0003.TXT") == list) << where;
    EXPECT_EQ(dir.Read("NDR-0003.RCF"), " 0 \r\n") << where;
  }
}

}  // namespace
}  // namespace ndr

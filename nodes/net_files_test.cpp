// Node file names.
#include "nodes/net_files.h"

#include <gtest/gtest.h>

namespace ndr {
namespace {

// Each stem is the hex of zone * 10000 + net kept to 32 bits: 2:250 is 20250 = 0x4F1A, and 0:-1 is
// -1, shown as FFFFFFFF.
TEST(NetFileStemTest, HexOfZoneTimesTenThousandPlusNet) {
  struct Case {
    float zone;
    float net;
    std::string want;
  };
  const Case cases[] = {
      {2, 250, "4F1A"},
      {1, 1, "2711"},
      {0, 10, "A"},
      {0, 0, "0"},
      {6, 9999, "1116F"},
      {3000, 1, "1C9C381"},
      {0, -1, "FFFFFFFF"},
      {-1, 0, "FFFFD8F0"},
      {32767, 32767, "138858EF"},
      {-32768, -32768, "EC778000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NetFileStem(c.zone, c.net), c.want) << c.zone << ":" << c.net;
  }
}

// The directory is prefixed exactly as given, so it supplies its own trailing separator.
TEST(NetFileStemTest, FileNamesFollowTheDataDirectory) {
  EXPECT_EQ(IndexFilePath("C:\\DATA\\", 2, 250), "C:\\DATA\\N4F1A.IDX");
  EXPECT_EQ(NodeFilePath("", 2, 250), "N4F1A.NOD");
}

}  // namespace
}  // namespace ndr

// NodeExists over in-memory nets.
#include "nodes/node_exists.h"

#include <gtest/gtest.h>

#include "platform/little_endian.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/records.h"

namespace ndr {
namespace {

using testing::FakePlatform;
using testing::IndexBytes;
using testing::IndexWithNodes;
using testing::NodeRecordBytes;
using testing::NodeSpec;

// Net 2:250 has the stem 4F1A, so these are the names NodeExists uses with an empty data
// directory.
constexpr char kIndex[] = "N4F1A.IDX";
constexpr char kNodes[] = "N4F1A.NOD";

class NodeExistsTest : public ::testing::Test {
 protected:
  // Only node and point vary; the address stays 2:250, the fixture's records persist between
  // calls, and each call must leave every file closed.
  float Lookup(std::int16_t node, std::int16_t point) {
    StoreInt16(current_node_record_, kZoneOffset, 2);
    StoreInt16(current_node_record_, kNetOffset, 250);
    StoreInt16(current_node_record_, kNodeOffset, node);
    StoreInt16(current_node_record_, kPointOffset, point);
    const float result = NodeExists(platform_, "", current_node_record_, found_node_record_);
    EXPECT_EQ(platform_.OpenFileCount(), 0U) << "files left open";
    return result;
  }

  FakePlatform platform_;
  NodeRecord current_node_record_{};
  NodeRecord found_node_record_{};
  // Lets the tests below catch fatal errors as testing::FatalError.
  testing::ScopedFatalThrows fatal_throws_;
};

// The node lookup opens the node file as well, which is left existing and empty.
TEST_F(NodeExistsTest, NetWithoutFilesGetsAnEmptyNodeArea) {
  EXPECT_EQ(Lookup(5, 0), 0.0F);
  EXPECT_EQ(platform_.FileBytes(kIndex), std::string(20000, '\0'));
  EXPECT_EQ(platform_.FileBytes(kNodes), std::string());
}

// The index comes out exactly 20000 bytes, with no point area to scan, so the node file is never
// touched.
TEST_F(NodeExistsTest, PointLookupInANetWithoutFilesDoesNotOpenTheNodeFile) {
  EXPECT_EQ(Lookup(5, 1), 0.0F);
  EXPECT_EQ(platform_.FileBytes(kIndex), std::string(20000, '\0'));
  EXPECT_FALSE(platform_.HasFile(kNodes));
}

// Five bytes: entry 1 is 0, entry 2 names record 1, plus a half entry 0x07; node 1 finds record 1
// although its zone is 9, and all five bytes survive the fill.
TEST_F(NodeExistsTest, ShortIndexKeepsItsEntriesAndIsFilledWithZeros) {
  platform_.AddFile(kIndex, IndexBytes({0, 1}) + "\x07");
  platform_.AddFile(kNodes, NodeRecordBytes({.zone = 9}));
  EXPECT_EQ(Lookup(1, 0), -1.0F);
  const std::string index = *platform_.FileBytes(kIndex);
  EXPECT_EQ(index.size(), 20000U);
  EXPECT_EQ(index.substr(0, 5), std::string("\0\0\x01\0\x07", 5));
  EXPECT_EQ(index.substr(5), std::string(19995, '\0'));
}

// Node 5 names record 3, addressed 7:7 yet found unless its mark is -1; each case uses its own
// platform, and the record is read whether or not it is live.
TEST_F(NodeExistsTest, NodeIsFoundThroughItsFixedEntryWhateverTheRecordsAddress) {
  struct Case {
    std::int16_t deleted;
    float want;
  };
  for (const Case c : {Case{0, -1.0F}, Case{1, -1.0F}, Case{-1, 0.0F}}) {
    FakePlatform platform;
    platform.AddFile(kIndex, IndexWithNodes({{5, 3}}));
    platform.AddFile(kNodes, NodeRecordBytes({}) + NodeRecordBytes({}) +
                                 NodeRecordBytes({.zone = 7, .net = 7, .deleted = c.deleted}));
    NodeRecord current_node_record{};
    NodeRecord found_node_record{};
    StoreInt16(current_node_record, kZoneOffset, 2);
    StoreInt16(current_node_record, kNetOffset, 250);
    StoreInt16(current_node_record, kNodeOffset, 5);
    EXPECT_EQ(NodeExists(platform, "", current_node_record, found_node_record), c.want)
        << "deleted " << c.deleted;
    EXPECT_EQ(LoadInt16(found_node_record, kZoneOffset), 7);
    EXPECT_EQ(platform.OpenFileCount(), 0U);
  }
}

// Node 9999 is entry 10000 (record 1), node 10000 entry 10001 (record 2), node 10001 entry 10002,
// past the 20002-byte file, so it reads as empty.
TEST_F(NodeExistsTest, NodeNumbersBeyondTheNodeAreaReadPointEntriesOrNothing) {
  platform_.AddFile(kIndex, IndexWithNodes({{9999, 1}}, {2}));
  platform_.AddFile(kNodes, NodeRecordBytes({}) + NodeRecordBytes({}));
  EXPECT_EQ(Lookup(9999, 0), -1.0F);
  EXPECT_EQ(Lookup(10000, 0), -1.0F);  // entry 10001, the first point entry
  EXPECT_EQ(Lookup(10001, 0), 0.0F);   // entry 10002 lies past the end
}

// Record 50 of an empty node file is all zeros; Deleted 0 is live, so the node counts as found.
TEST_F(NodeExistsTest, EntryPastTheEndOfTheNodeFileReadsAsALiveZeroRecord) {
  platform_.AddFile(kIndex, IndexWithNodes({{4, 50}}));
  platform_.AddFile(kNodes, "");
  EXPECT_EQ(Lookup(4, 0), -1.0F);
}

// Node -1 gives entry 0, and node 3's entry holds -1; each must stop with kBadRecordNumber.
TEST_F(NodeExistsTest, NegativeNodeOrEntryIsABadRecordNumber) {
  platform_.AddFile(kIndex, IndexWithNodes({{3, -1}}));
  for (const std::int16_t node : {std::int16_t{-1}, std::int16_t{3}}) {
    try {
      Lookup(node, 0);
      ADD_FAILURE() << "no fatal error for node " << node;
    } catch (const testing::FatalError& error) {
      EXPECT_EQ(error.code, ErrorCode::kBadRecordNumber) << node;
    }
  }
}

// Point entries 10001 to 10004 name records 2, none, 3 and 4; point 2's deleted record 3 is passed
// over for record 4, point 3 has no record, and node 6 matches no address.
TEST_F(NodeExistsTest, PointIsFoundByScanningThePointArea) {
  platform_.AddFile(kIndex, IndexWithNodes({{5, 1}}, {2, 0, 3, 4}));
  platform_.AddFile(
      kNodes, NodeRecordBytes({.zone = 2, .net = 250, .node = 5}) +
                  NodeRecordBytes({.zone = 2, .net = 250, .node = 5, .point = 1}) +
                  NodeRecordBytes({.zone = 2, .net = 250, .node = 5, .point = 2, .deleted = -1}) +
                  NodeRecordBytes({.zone = 2, .net = 250, .node = 5, .point = 2}));
  EXPECT_EQ(Lookup(5, 1), -1.0F);
  EXPECT_EQ(Lookup(5, 2), -1.0F);  // the deleted copy does not stop the scan
  EXPECT_EQ(LoadInt16(found_node_record_, kDeletedOffset), 0);
  EXPECT_EQ(Lookup(5, 3), 0.0F);
  EXPECT_EQ(Lookup(6, 1), 0.0F);
}

// With the only matching record deleted, the scan runs to the end and reports nothing.
TEST_F(NodeExistsTest, OnlyADeletedCopyOfThePointIsNotFound) {
  platform_.AddFile(kIndex, IndexWithNodes({}, {1}));
  platform_.AddFile(kNodes,
                    NodeRecordBytes({.zone = 2, .net = 250, .node = 5, .point = 2, .deleted = -1}));
  EXPECT_EQ(Lookup(5, 2), 0.0F);
}

TEST_F(NodeExistsTest, HalfAPointEntryCountsToTheEvenNeighbour) {
  // 20003 bytes: 1.5 entries count as 2; the second entry's missing byte reads as zero, so
  // entry 10002 names record 1.
  platform_.AddFile(kIndex, IndexWithNodes({}, {0}) + "\x01");
  platform_.AddFile(kNodes, NodeRecordBytes({.zone = 2, .net = 250, .node = 5, .point = 2}));
  EXPECT_EQ(Lookup(5, 2), -1.0F);
  // 20001 bytes: 0.5 counts as 0 and nothing is scanned.
  FakePlatform platform;
  platform.AddFile(kIndex, IndexWithNodes({}) + "\x01");
  platform.AddFile(kNodes, NodeRecordBytes({.zone = 2, .net = 250, .node = 5, .point = 2}));
  NodeRecord current_node_record{};
  NodeRecord found_node_record{};
  StoreInt16(current_node_record, kZoneOffset, 2);
  StoreInt16(current_node_record, kNetOffset, 250);
  StoreInt16(current_node_record, kNodeOffset, 5);
  StoreInt16(current_node_record, kPointOffset, 2);
  EXPECT_EQ(NodeExists(platform, "", current_node_record, found_node_record), 0.0F);
  EXPECT_EQ(platform.OpenFileCount(), 0U);
}

// The first 22767 entries are zero and entry 32768 names record 1, one past the last scanned, so
// nothing is found; moving that record number to entry 32767 makes it found.
TEST_F(NodeExistsTest, ScanStopsAtTheLastEntryASixteenBitCountReaches) {
  std::vector<std::int16_t> points(22767, 0);
  points.push_back(1);  // entry 32768: beyond the scan
  platform_.AddFile(kIndex, IndexWithNodes({}, points));
  platform_.AddFile(kNodes, NodeRecordBytes({.zone = 2, .net = 250, .node = 5, .point = 2}));
  EXPECT_EQ(Lookup(5, 2), 0.0F);
  points[22766] = 1;  // entry 32767: the last one scanned
  // The same file name is added again, with the new entry list, before the second lookup.
  platform_.AddFile(kIndex, IndexWithNodes({}, points));
  EXPECT_EQ(Lookup(5, 2), -1.0F);
}

}  // namespace
}  // namespace ndr

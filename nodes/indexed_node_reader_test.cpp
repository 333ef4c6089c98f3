// IndexedNodeReader over in-memory node files: what it hands out, and the requests it makes.
#include "nodes/indexed_node_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/gtest/platform_calls.h"
#include "testing/records.h"
#include "text/clean_field.h"

namespace ndr {
namespace {

using testing::FakePlatform;
using testing::FileOp;
using testing::IndexBytes;
using testing::NodeRecordBytes;
using testing::NodeSpec;

// The three sites get distinct offsets so that a test can tell which call raised a fatal error;
// the tests below check only read_node's.
constexpr IndexedNodeReader::Sites kSites{
    {kNodesSegment, 0x01}, {kNodesSegment, 0x02}, {kNodesSegment, 0x03}};
// The record size as a signed 64-bit value, so that offset arithmetic with record numbers stays in
// one signed type.
constexpr std::int64_t kRecordBytes = kNodeRecordSizeBytes;

// Notes every read of one file: its offset and length in bytes.
class ReadLoggingPlatform : public FakePlatform {
 public:
  // Only reads of this handle are logged, which keeps the index reads out of the node-read list.
  FileHandle watched = 0;
  std::vector<std::pair<std::int64_t, std::size_t>> reads;

  Status ReadAt(FileHandle handle, std::int64_t offset_bytes, std::span<std::uint8_t> buffer,
                std::size_t& got_bytes) override {
    // The request is logged before it is passed on, so a read that fails still appears. Offset and
    // size are what was asked for, not what came back.
    if (handle == watched) reads.emplace_back(offset_bytes, buffer.size());
    return FakePlatform::ReadAt(handle, offset_bytes, buffer, got_bytes);
  }
};

// Record r names itself in every field; every fifth is deleted.
std::string NodeFile(int record_count) {
  // Each record carries its own number in every field, so a wrong record shows at once in the
  // walk; records 5, 10, 15 and so on are flagged deleted with -1.
  std::string bytes;
  for (int r = 1; r <= record_count; ++r) {
    const std::string n = std::to_string(r);
    bytes += NodeRecordBytes({.mail_name = "Sysop " + n,
                              .street = n + " Main St",
                              .city = "City " + n,
                              .state = "S" + n.substr(0, 1),
                              .postal_code = "P" + n,
                              .phone = "555-" + n,
                              .deleted = static_cast<std::int16_t>(r % 5 == 0 ? -1 : 0)});
  }
  return bytes;
}

// What the read rule gives for record r of `node_file`.
std::string RecordByReadRule(const std::string& node_file, std::int64_t r) {
  // Records are numbered from 1, so record r starts (r - 1) records in; record 3, for example,
  // starts at 2 * kRecordBytes.
  const auto offset = static_cast<std::size_t>((r - 1) * kRecordBytes);
  std::string record =
      offset < node_file.size() ? node_file.substr(offset, kNodeRecordSizeBytes) : std::string();
  record.resize(kNodeRecordSizeBytes, '\0');
  return record;
}

std::string Describe(bool deleted, std::string_view mail_name, std::string_view street,
                     std::string_view city, std::string_view state, std::string_view postal_code,
                     std::string_view phone) {
  if (deleted) return "deleted";  // its fields are never shown
  std::string text;
  for (const std::string_view field : {mail_name, street, city, state, postal_code, phone}) {
    text += std::string(field) + "|";
  }
  return text;
}

std::string Describe(const PostalFields& fields) {
  return Describe(fields.deleted, fields.mail_name, fields.street, fields.city, fields.state,
                  fields.postal_code, fields.phone);
}

// What a reader of each entry in turn, by the read rule, would see.
std::vector<std::string> WalkByReadRule(const std::string& node_file,
                                        const std::vector<std::int16_t>& entries) {
  std::vector<std::string> walk;
  // Empty entries give nothing; every other entry, duplicates included, gives its record again.
  for (const std::int16_t entry : entries) {
    if (entry == 0) continue;
    const std::string record = RecordByReadRule(node_file, entry);
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
    auto field = [&](TextField f) { return CleanField(FieldBytes(bytes, f)); };
    // A record counts as deleted only when both bytes of its flag are 0xFF, which is how
    // NodeFile's -1 is stored.
    walk.push_back(Describe(
        record[kDeletedOffset] == '\xFF' && record[kDeletedOffset + 1] == '\xFF', field(kMailName),
        field(kStreet), field(kCity), field(kState), field(kPostalCode), field(kPhone)));
  }
  return walk;
}

struct Net {
  // Both files are opened through the fake before any reader exists. The node file's handle then
  // becomes the one whose reads are logged.
  explicit Net(const std::string& node_file, const std::vector<std::int16_t>& entries,
               bool can_map) {
    platform.can_map = can_map;
    platform.AddFile("N.NOD", node_file);
    platform.AddFile("N.IDX", IndexBytes(entries));
    EXPECT_EQ(testing::Open(platform, "N.NOD", nodes), ErrorCode::kNone);
    EXPECT_EQ(testing::Open(platform, "N.IDX", index), ErrorCode::kNone);
    platform.watched = nodes;
  }

  // Every record handed out, as Describe shows it, into `walk` (kept when a fatal error ends it).
  void Walk(NodeRecord& current) {
    // The reader is built inside Walk, so its constructor's index-length call, and any fatal error
    // it raises, fall within the caller's try.
    IndexedNodeReader reader(platform, index, nodes, current, kSites);
    while (const PostalFields* fields = reader.Next()) walk.push_back(Describe(*fields));
  }

  // Keeps only the platform log's prefetch lines, which the mapped cases compare against.
  std::vector<std::string> Prefetches() const {
    std::vector<std::string> prefetches;
    for (const std::string& line : platform.log) {
      if (line.starts_with("prefetch ")) prefetches.push_back(line);
    }
    return prefetches;
  }

  ReadLoggingPlatform platform;
  std::vector<std::string> walk;
  FileHandle nodes = 0;
  FileHandle index = 0;
};

struct RecordRun {
  std::int64_t first_record;
  std::int64_t record_count;
};

TEST(IndexedNodeReaderTest, WantedRecordsAreReadInFileOrderInFewRequests) {
  struct Case {
    const char* name;
    std::string node_file;
    std::vector<std::int16_t> entries;
    std::vector<RecordRun> want_reads;         // without a mapping
    std::vector<std::string> want_prefetches;  // with one
  };
  // Records 100 down to 1: reversing the order checks that they are still fetched ascending.
  std::vector<std::int16_t> hundred(100);
  std::iota(hundred.begin(), hundred.end(), std::int16_t{1});
  std::reverse(hundred.begin(), hundred.end());
  const std::string forty = NodeFile(40);
  // Records are 4096 bytes here: 12288 is three of them. Without a mapping, wanted records at most
  // 16 unwanted ones apart share one read, a read holds at most 64 records, and reading stops at
  // the end of the file. For instance, entries 1 to 90 in steps of 10 read 1..64 and then 70..90.
  // With a mapping, prefetches follow the same runs and are cut at the end of the file, as in 8292
  // = 2 * 4096 + 100.
  const Case cases[] = {
      {"one run", forty, {1, 2, 3}, {{1, 3}}, {"prefetch N.NOD 0 12288"}},
      {"out of order, duplicates and empty entries",
       forty,
       {3, 0, 1, 3, 2, 0, 1},
       {{1, 3}},
       {"prefetch N.NOD 0 12288"}},
      {"a gap of 16 records is read through",
       forty,
       {18, 1},
       {{1, 18}},
       {"prefetch N.NOD 0 73728"}},
      {"a gap of 17 records splits the run",
       forty,
       {19, 1},
       {{1, 1}, {19, 1}},
       {"prefetch N.NOD 0 4096", "prefetch N.NOD 73728 4096"}},
      {"a run longer than one read",
       NodeFile(100),
       hundred,
       {{1, 64}, {65, 36}},
       {"prefetch N.NOD 0 409600"}},
      {"a read starts at the first wanted record of its piece",
       NodeFile(100),
       {1, 10, 20, 30, 40, 50, 60, 70, 80, 90},
       {{1, 64}, {70, 21}},
       {"prefetch N.NOD 0 368640"}},
      // Nothing more is asked of the file once a read has found its end.
      {"entries past the end", forty, {80, 45, 39, 0}, {{39, 7}}, {"prefetch N.NOD 155648 8192"}},
      {"a record that the end of the file cuts",
       NodeFile(2) + std::string(100, 'x'),
       {3, 1},
       {{1, 3}},
       {"prefetch N.NOD 0 8292"}},
      {"only empty entries", forty, {0, 0}, {}, {}},
      {"a negative entry ends the plan",
       forty,
       {2, -1, 30},
       {{2, 1}},
       {"prefetch N.NOD 4096 4096"}},
  };
  for (const Case& c : cases) {
    // The walk over every entry is compared only in cases without a negative entry.
    const std::vector<std::string> want_walk = WalkByReadRule(c.node_file, c.entries);
    // Mirrors the reader's rule: the last positive entry before any negative one. 0 means no
    // record was named, and then `current` must stay all zeros.
    std::int16_t last_named = 0;
    for (const std::int16_t entry : c.entries) {
      if (entry < 0) break;
      if (entry > 0) last_named = entry;
    }
    // Each case runs once reading and once mapping, and both must give the same walk and the same
    // current record.
    for (const bool can_map : {false, true}) {
      const std::string where = std::string(c.name) + (can_map ? " (mapped)" : " (read)");
      Net net(c.node_file, c.entries, can_map);
      NodeRecord current{};
      testing::ScopedFatalThrows fatal_throws;
      try {
        net.Walk(current);
      } catch (const testing::FatalError& error) {
        EXPECT_EQ(error.code, ErrorCode::kBadRecordNumber) << where;
        EXPECT_EQ(error.site.offset, kSites.read_node.offset) << where;
      }
      const auto negative = std::find_if(c.entries.begin(), c.entries.end(),
                                         [](std::int16_t entry) { return entry < 0; });
      // Whether or not a fatal error ended it, the walk must match the read-rule walk of the
      // entries before the first negative one.
      EXPECT_EQ(net.walk, WalkByReadRule(c.node_file, {c.entries.begin(), negative})) << where;
      if (negative == c.entries.end()) {
        EXPECT_EQ(net.walk, want_walk) << where;
        // Checked only without a negative entry, because the reader copies the last named record
        // only when Next returns nullptr.
        const std::string want_current = last_named == 0
                                             ? std::string(kNodeRecordSizeBytes, '\0')
                                             : RecordByReadRule(c.node_file, last_named);
        EXPECT_EQ(std::string(current.begin(), current.end()), want_current) << where;
      }
      if (can_map) {
        // With a mapping the node file is never read directly.
        EXPECT_TRUE(net.platform.reads.empty()) << where;
        EXPECT_EQ(net.Prefetches(), c.want_prefetches) << where;
      } else {
        std::vector<std::pair<std::int64_t, std::size_t>> want_reads;
        for (const RecordRun& run : c.want_reads) {
          // Record runs become byte spans: {65, 36}, for example, becomes offset 64 * 4096 =
          // 262144 and length 36 * 4096 = 147456.
          want_reads.emplace_back((run.first_record - 1) * kRecordBytes,
                                  static_cast<std::size_t>(run.record_count * kRecordBytes));
        }
        EXPECT_EQ(net.platform.reads, want_reads) << where;
      }
    }
  }
}

// Entries naming records 1 to `count` in a scattered order.
std::vector<std::int16_t> Scattered(int count) {
  // 37 shares no factor with 256 or 300, so (i * 37) % count + 1 names each record from 1 to count
  // exactly once; for 300 the order begins 1, 38, 75.
  std::vector<std::int16_t> entries;
  for (int i = 0; i < count; ++i)
    entries.push_back(static_cast<std::int16_t>((i * 37) % count + 1));
  return entries;
}

TEST(IndexedNodeReaderTest, NegativeEntryAfterManyRecordsIsFatalWhereItStands) {
  // 400 records, and entries naming 1 to 300, then -7, then 350: record 350 exists in the file but
  // must never be fetched.
  const std::string node_file = NodeFile(400);
  std::vector<std::int16_t> entries = Scattered(300);
  entries.push_back(-7);
  entries.push_back(350);  // never reached: not read either
  for (const bool can_map : {false, true}) {
    Net net(node_file, entries, can_map);
    NodeRecord current{};
    testing::ScopedFatalThrows fatal_throws;
    try {
      net.Walk(current);
      ADD_FAILURE() << "no fatal error";
    } catch (const testing::FatalError& error) {
      EXPECT_EQ(error.code, ErrorCode::kBadRecordNumber);
      EXPECT_EQ(error.site.offset, kSites.read_node.offset);
    }
    EXPECT_EQ(net.walk, WalkByReadRule(node_file, {entries.begin(), entries.begin() + 300}));
    for (const auto& [offset, length] : net.platform.reads) {
      // No read reaches past record 300, so the plan stopped at the negative entry.
      EXPECT_LE(offset + static_cast<std::int64_t>(length), 300 * kRecordBytes);
    }
    for (const std::string& prefetch : net.Prefetches()) {
      // Any prefetch must cover exactly records 1 to 300: 300 * 4096 = 1228800 bytes.
      EXPECT_EQ(prefetch, "prefetch N.NOD 0 1228800");
    }
  }
}

TEST(IndexedNodeReaderTest, FailedReadIsFatalAtTheFirstEntryWhoseRecordItLeftUnread) {
  struct Case {
    int failing_node_read;  // 1-based, among the node file's reads of 64 records each
    ErrorCode error;
  };
  // Over 256 records in reads of 64, these fail the first read, the second, and the last.
  const Case cases[] = {
      {1, ErrorCode::kDeviceIoError},
      {2, ErrorCode::kDeviceIoError},
      {4, ErrorCode::kPermissionDenied},
  };
  const std::string node_file = NodeFile(256);
  const std::vector<std::int16_t> entries = Scattered(256);
  for (const Case& c : cases) {
    const std::string where = "node read " + std::to_string(c.failing_node_read);
    Net net(node_file, entries, false);
    // Read 1 is the index.
    net.platform.FailOn(FileOp::kRead, c.failing_node_read + 1, c.error);
    NodeRecord current{};
    testing::ScopedFatalThrows fatal_throws;
    try {
      net.Walk(current);
      ADD_FAILURE() << where << ": no fatal error";
    } catch (const testing::FatalError& error) {
      EXPECT_EQ(error.code, c.error) << where;
      EXPECT_EQ(error.site.offset, kSites.read_node.offset) << where;
    }
    // Every record below the failed read was read; the walk stops at the first entry above.
    const std::int64_t first_unread = (c.failing_node_read - 1) * 64 + 1;
    // A failed read n leaves records 1 to (n - 1) * 64 read; for n = 2 the walk stops at the first
    // entry naming 65 or above.
    const auto stop = std::find_if(entries.begin(), entries.end(),
                                   [&](std::int16_t entry) { return entry >= first_unread; });
    EXPECT_EQ(net.walk, WalkByReadRule(node_file, {entries.begin(), stop})) << where;
    // No read is made after the failing one, so the count equals its place among the node reads.
    EXPECT_EQ(net.platform.reads.size(), static_cast<std::size_t>(c.failing_node_read)) << where;
  }
}

// A mapped record that the host failed to read ends the walk at its entry, with the failure that
// a failed read of the file records without the mapping.
TEST(IndexedNodeReaderTest, RecordLostFromTheMappingIsFatalAtItsEntry) {
  struct Case {
    const char* name;
    std::size_t lost_offset;
    std::size_t lost_length;
  };
  // The lost bytes lie inside one record, in bytes no field holds, across records 30 and 31, or in
  // record 220. 220 is what Scattered(256) gives for its last entry: 255 * 37 % 256 + 1.
  const Case cases[] = {
      {"a whole record", 99 * kRecordBytes, kRecordBytes},
      {"a few bytes of the postal fields", 6 * kRecordBytes + kStreet.offset, 3},
      {"bytes no field holds", 40 * kRecordBytes + kNodeRecordSizeBytes - 8, 8},
      {"the end of one record and the start of the next", 30 * kRecordBytes - 10, 20},
      {"the record that the last entry names", 219 * kRecordBytes, kRecordBytes},
  };
  const std::string node_file = NodeFile(256);
  const std::vector<std::int16_t> entries = Scattered(256);
  for (const Case& c : cases) {
    Net net(node_file, entries, true);
    net.platform.LoseWhenMapped("N.NOD", c.lost_offset, c.lost_length);
    NodeRecord current{};
    testing::ScopedFatalThrows fatal_throws;
    Status failure;
    try {
      net.Walk(current);
      ADD_FAILURE() << c.name << ": no fatal error";
    } catch (const testing::FatalError& error) {
      EXPECT_EQ(error.code, ErrorCode::kDeviceIoError) << c.name;
      EXPECT_EQ(error.site.offset, kSites.read_node.offset) << c.name;
      failure = error.failure;
    }
    // For the spanning case, offset 30 * 4096 - 10 with 20 bytes gives first_lost 30 and last_lost
    // 31.
    const auto first_lost = static_cast<std::int64_t>(c.lost_offset) / kRecordBytes + 1;
    const auto last_lost =
        static_cast<std::int64_t>(c.lost_offset + c.lost_length - 1) / kRecordBytes + 1;
    const auto stop = std::find_if(entries.begin(), entries.end(), [&](std::int16_t entry) {
      return entry >= first_lost && entry <= last_lost;
    });
    EXPECT_EQ(net.walk, WalkByReadRule(node_file, {entries.begin(), stop})) << c.name;
    EXPECT_EQ(failure.code, ErrorCode::kDeviceIoError) << c.name;
    // The failure reads like a failed "read" of the node file's host path, the same as without a
    // mapping.
    EXPECT_EQ(failure.operation, "read") << c.name;
    EXPECT_EQ(failure.path, net.platform.HostPathOf(net.nodes)) << c.name;
    EXPECT_EQ(failure.reason, FakePlatform::FakeReason(ErrorCode::kDeviceIoError)) << c.name;
  }
}

TEST(IndexedNodeReaderTest, IndexLongerThanOneBatchIsWalkedWhole) {
  const std::string node_file = NodeFile(10);
  // 32772 entries, so named records sit early in the index (4 at entry 6), at the last of the
  // first 32768 (2), and after them (9 and 4).
  std::vector<std::int16_t> entries(32768, 0);
  entries[5] = 4;
  entries[32767] = 2;
  entries.insert(entries.end(), {9, 0, 4, 0});
  for (const bool can_map : {false, true}) {
    Net net(node_file, entries, can_map);
    NodeRecord current{};
    net.Walk(current);
    EXPECT_EQ(net.walk, WalkByReadRule(node_file, entries));
    // The last non-empty entry is the second 4: the trailing empty entry does not change it, and
    // the 9 before it is not the one kept.
    EXPECT_EQ(std::string(current.begin(), current.end()), RecordByReadRule(node_file, 4));
  }
}

}  // namespace
}  // namespace ndr

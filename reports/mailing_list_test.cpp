// MailingListReport over in-memory nets.
#include "reports/mailing_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/data_dir.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/records.h"

namespace ndr {
namespace {

using testing::DataDir;
using testing::FakePlatform;
using testing::IndexBytes;
using testing::IndexWithNodes;
using testing::NodeSpec;
using testing::Sysop;

// The names that the fixture's data directory "D\\", zone 2 and net 250 lead to; the node and
// index names come from the net file rules, not from this test.
constexpr char kIndex[] = "D\\N4F1A.IDX";
constexpr char kNodes[] = "D\\N4F1A.NOD";
constexpr char kReport[] = "D\\NDR-0003.TXT";
constexpr char kResult[] = "D\\NDR-0003.RCF";

class MailingListTest : public ::testing::Test {
 protected:
  MailingListTest() : state_(platform_) {
    platform_.AddDirectory("D");
    state_.data_dir = "D\\";
    state_.current_zone = 2;
    state_.current_net = 250;
  }

  std::string Report() {
    MailingListReport(state_);
    EXPECT_EQ(platform_.FileBytes(kResult), " 0 \r\n");
    return platform_.FileBytes(kReport).value_or("<none>");
  }

  FakePlatform platform_;
  RunState state_;
  // Fatal failures throw testing::FatalError here instead of ending the program, so the failure
  // tests can catch them and look at the files afterwards.
  testing::ScopedFatalThrows fatal_throws_;
};

// The lines follow the index entries, not the record order: records 4, 2, 3 and 2 again. Record 1,
// made with -1, gives no line, while Bob's 1 is still listed, and a record named twice is listed
// twice. Spaces around a column are cut and an empty street leaves two commas side by side. Commas
// inside a column are kept, so a line can hold more than five.
TEST_F(MailingListTest, ListsLiveRecordsInIndexOrderWithCleanedColumns) {
  NodeSpec padded = Sysop("  Ann Smith  ");
  padded.street = "";
  padded.phone = " 555-0199 ";
  padded.postal_code = "62702, USA";
  DataDir dir;
  dir.Net(2, 250)
      .Record(Sysop("Deleted", -1))
      .Record(padded)
      .Record(Sysop("Bob, Jr", 1))
      .Record(Sysop("Zed"))
      .Entry(0, 4)
      .Entry(3, 1)
      .Entry(7, 2)
      .PointEntry(0)
      .PointEntry(3)
      .PointEntry(2);
  dir.WriteTo(platform_, "D");
  EXPECT_EQ(Report(),
            "Zed,1 Main St,Springfield,IL,62701,217-555-0100\r\n"
            "Ann Smith,,Springfield,IL,62702, USA,555-0199\r\n"
            "Bob, Jr,1 Main St,Springfield,IL,62701,217-555-0100\r\n"
            "Ann Smith,,Springfield,IL,62702, USA,555-0199\r\n");
  // The node files stay open for the program's end; the report and result files are closed.
  EXPECT_EQ(platform_.OpenFileCount(), 2U);
}

// Only the substring "RCF" counts, anywhere in the command text: "XRCFX" holds it, "RC F" does
// not. The net is a float and prints as a whole number, -5 and 0 included. Each case has its own
// platform with no data directory, so the paths are bare names and the net files are created
// empty: the title is the whole list.
TEST_F(MailingListTest, TitleLineOnlyWhenTheCommandTextHoldsRcf) {
  struct Case {
    std::string command_text;
    float net;
    std::string want;
  };
  const Case cases[] = {
      {"", 250, ""},
      {"RCF", 250, "NET 250 MAILING LIST\r\n"},
      {"2:250/10 XRCFX", 250, "NET 250 MAILING LIST\r\n"},
      {"RC F", 250, ""},
      {"RCF", -5, "NET -5 MAILING LIST\r\n"},
      {"RCF", 0, "NET 0 MAILING LIST\r\n"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    RunState state(platform);
    state.command_text = c.command_text;
    state.current_zone = 2;
    state.current_net = c.net;
    MailingListReport(state);
    EXPECT_EQ(platform.FileBytes("NDR-0003.TXT"), c.want) << c.command_text;
  }
}

TEST_F(MailingListTest, EntryPastTheEndOfTheNodeFileGivesTheZeroRecordLine) {
  DataDir dir;
  dir.Net(2, 250).Entries({9});
  dir.WriteTo(platform_, "D");
  // Record 9 does not exist, so it reads as all zero bytes. Every column is empty but the state
  // column, which keeps its two zero bytes: ",,," then two zeros, ",," and CR LF, nine bytes in
  // all. The length is passed because a literal would stop at its first zero.
  EXPECT_EQ(Report(), std::string(",,,\0\0,,\r\n", 9));
}

TEST_F(MailingListTest, ShortOrOddIndexesVisitEveryCompleteEntryAndStayUnchanged) {
  struct Case {
    std::string index;
    std::string want;
  };
  const std::string line = "Zed,1 Main St,Springfield,IL,62701,217-555-0100\r\n";
  // A lone trailing byte is no entry and gives no line; the only record is Zed's, so each listed
  // entry gives the same line.
  const Case cases[] = {
      {"", ""},
      {"\x01", ""},
      {IndexBytes({1}) + "\x01", line},
      {IndexWithNodes({{9999, 1}}) + "\x01", line},
      // Entries on both sides of the boundaries at which the index is read in pieces.
      {IndexWithNodes({{4095, 1}, {4096, 1}, {8192, 1}}, {1}), line + line + line + line},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    DataDir dir;
    dir.Net(2, 250).Record(Sysop("Zed")).IndexBytes(c.index);
    dir.WriteTo(platform, "D");
    RunState state(platform);
    state.data_dir = "D\\";
    state.current_zone = 2;
    state.current_net = 250;
    MailingListReport(state);
    EXPECT_EQ(platform.FileBytes(kReport), c.want) << "index of " << c.index.size() << " bytes";
    // The report only reads the index, so its bytes, odd trailing byte included, must come through
    // unchanged.
    EXPECT_EQ(platform.FileBytes(kIndex), c.index);
  }
}

// With no net files the two opens create them empty, and the report then holds nothing.
TEST_F(MailingListTest, MissingNodeFilesAreCreatedEmpty) {
  EXPECT_EQ(Report(), "");
  EXPECT_EQ(platform_.FileBytes(kIndex), "");
  EXPECT_EQ(platform_.FileBytes(kNodes), "");
}

// CreateAnew empties both outputs first, so none of the old text is left in either.
TEST_F(MailingListTest, EarlierOutputIsReplacedNotAppended) {
  platform_.AddFile(kResult, "old result code file");
  platform_.AddFile(kReport, "old report\r\n");
  EXPECT_EQ(Report(), "");
}

TEST_F(MailingListTest, FilesAreTouchedInTheirOrder) {
  MailingListReport(state_);
  // The result-code file is created and closed before either net file is opened; the net files are
  // never closed, since they stay open for the program's end.
  const std::vector<std::string> want = {"create D\\NDR-0003.RCF", "close D\\NDR-0003.RCF",
                                         "open D\\N4F1A.NOD",      "open D\\N4F1A.IDX",
                                         "create D\\NDR-0003.TXT", "close D\\NDR-0003.TXT"};
  EXPECT_EQ(platform_.log, want);
}

// The -1 entry is fatal with a bad record number; the result-code file, written before the net
// files are opened, is already whole.
TEST_F(MailingListTest, NegativeEntryIsABadRecordNumberAfterTheResultCode) {
  DataDir dir;
  dir.Net(2, 250).Record(Sysop("Zed")).Entries({1, -1, 1});
  dir.WriteTo(platform_, "D");
  try {
    MailingListReport(state_);
    FAIL() << "no fatal error";
  } catch (const testing::FatalError& error) {
    EXPECT_EQ(error.code, ErrorCode::kBadRecordNumber);
  }
  EXPECT_EQ(platform_.FileBytes(kResult), " 0 \r\n");
}

TEST_F(MailingListTest, WriteFailuresAreFatalWithTheResultCodeFileComplete) {
  DataDir dir;
  dir.Net(2, 250).Record(Sysop("Zed")).Entries({1});
  dir.WriteTo(platform_, "D");
  // Write 1 is the result-code file's; write 2 is the report's single flush at Close, which fails
  // with the disk full.
  platform_.FailOn(testing::FileOp::kWrite, 2, ErrorCode::kDiskFull);
  try {
    MailingListReport(state_);
    FAIL() << "no fatal error";
  } catch (const testing::FatalError& error) {
    EXPECT_EQ(error.code, ErrorCode::kDiskFull);
  }
  EXPECT_EQ(platform_.FileBytes(kResult), " 0 \r\n");
}

// The report reads mapped records in place and falls back to the read rule for the rest; both
// ways must give the same list, and CurrentNodeRecord must end up holding the last record read.
TEST(MailingListMappingTest, MappedAndReadRecordsGiveTheSameListAndLastRecord) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> entries;
    std::int16_t last_record;  // 0: a record past the end, all zero bytes
  };
  // Ninety entries from (i * 7) % 5 + 1 run 1, 3, 5, 2, 4 and repeat, so the walk jumps back and
  // forth; the last, for i = 89, is 4.
  std::vector<std::int16_t> long_index;  // longer than the look-ahead, jumping back and forth
  for (int i = 0; i < 90; ++i) long_index.push_back(static_cast<std::int16_t>((i * 7) % 5 + 1));
  // At position 40: an empty entry 0, record 9 past the end, 32767 as far as an int16 reaches, and
  // the torn record 6.
  long_index.insert(long_index.begin() + 40, {0, 9, 0, 32767, 6});
  const Case cases[] = {
      {"in order", {1, 2, 3, 4, 5}, 5},
      {"shuffled, ending on a deleted record", {5, 1, 3, 2}, 2},
      {"ending past the end of the file", {1, 7}, 0},
      {"past the end, then mapped again", {8, 4}, 4},
      {"long, with empty and far entries inside", long_index, long_index.back()},
  };
  DataDir records;
  for (int r = 1; r <= 5; ++r) {
    NodeSpec node_fields =
        Sysop("Sysop " + std::to_string(r), static_cast<std::int16_t>(r == 2 ? -1 : 0));
    node_fields.node = static_cast<std::int16_t>(r);
    node_fields.phone = "217-555-010" + std::to_string(r);
    records.Net(2, 250).Record(node_fields);
  }
  // A torn last record: the file ends inside record 6.
  records.Net(2, 250).NodeFileTail(std::string(100, 'x'));
  const std::string node_file = records.Net(2, 250).NodeFile();
  for (const Case& c : cases) {
    std::string lists[2];
    for (const bool can_map : {true, false}) {
      FakePlatform platform;
      platform.can_map = can_map;
      DataDir dir = records;
      dir.Net(2, 250).Entries(c.entries);
      dir.WriteTo(platform, "");
      RunState state(platform);
      state.current_zone = 2;
      state.current_net = 250;
      MailingListReport(state);
      lists[can_map ? 0 : 1] = platform.FileBytes("NDR-0003.TXT").value_or("<none>");
      // The expected last record is cut from the node file at (last_record - 1) record sizes, or
      // is all zeros for a record past the end, as in the case {1, 7}.
      const std::string want_last =
          c.last_record == 0
              ? std::string(kNodeRecordSizeBytes, '\0')
              : node_file.substr((c.last_record - 1) * kNodeRecordSizeBytes, kNodeRecordSizeBytes);
      EXPECT_EQ(std::string(state.current_node_record.begin(), state.current_node_record.end()),
                want_last)
          << c.name << (can_map ? " (mapped)" : " (read)");
      // The platform logs a map of the node file exactly when it allows mapping, which proves each
      // run took the path it was meant to.
      const bool mapped = std::find(platform.log.begin(), platform.log.end(), "map N4F1A.NOD") !=
                          platform.log.end();
      EXPECT_EQ(mapped, can_map) << c.name;
    }
    EXPECT_EQ(lists[0], lists[1]) << c.name;
  }
}

TEST(MailingListMappingTest, TornLastRecordReadsWithZerosAfterTheFileEnds) {
  FakePlatform platform;
  const std::string record = DataDir::NetFiles(2, 250).Record(Sysop("Torn")).NodeFile();
  // Record 2 ends after its phone (offset 147): its postal code and Deleted lie past the end.
  DataDir dir;
  dir.Net(2, 250).Record(Sysop("Whole")).NodeFileTail(record.substr(0, 147)).Entries({2, 1});
  dir.WriteTo(platform, "");
  RunState state(platform);
  state.current_zone = 2;
  state.current_net = 250;
  MailingListReport(state);
  // The torn record's postal column is empty, and it is still listed: its deleted bytes lie past
  // the end and read as zero.
  EXPECT_EQ(platform.FileBytes("NDR-0003.TXT"),
            "Torn,1 Main St,Springfield,IL,,217-555-0100\r\n"
            "Whole,1 Main St,Springfield,IL,62701,217-555-0100\r\n");
}

TEST(MailingListMappingTest, ListsLongerThanTheOutputBufferArriveWhole) {
  FakePlatform platform;
  DataDir dir;
  std::string want;
  std::vector<std::int16_t> entries;
  // Each line is 59 to 63 bytes, so 3000 of them, about 180,000 bytes, pass through the 64 KiB
  // buffer in several flushes; the entries run from 3000 down to 1.
  for (int r = 1; r <= 3000; ++r) {
    const std::string name = "Sysop number " + std::to_string(r);
    dir.Net(2, 250).Record(Sysop(name));
    entries.push_back(static_cast<std::int16_t>(3001 - r));
  }
  for (const std::int16_t entry : entries) {
    want += "Sysop number " + std::to_string(entry) +
            ",1 Main St,Springfield,IL,62701,217-555-0100\r\n";
  }
  dir.Net(2, 250).Entries(entries);
  dir.WriteTo(platform, "");
  RunState state(platform);
  state.current_zone = 2;
  state.current_net = 250;
  MailingListReport(state);
  EXPECT_EQ(platform.FileBytes("NDR-0003.TXT"), want);
}

// A failure part way through the walk: the report file holds the lines of the entries before the
// failing one, as when each entry was read in turn, and the run ends with the report's read site.
TEST(MailingListFailureTest, FailureInTheWalkKeepsTheLinesBeforeIt) {
  struct Case {
    const char* name;
    bool can_map;
    int failing_read;                   // 0: none; else the Nth read (the first is the index)
    std::vector<std::int16_t> entries;  // records 1 to 256 exist
    std::size_t lines_kept;
    ErrorCode error;
  };
  std::vector<std::int16_t> scattered;  // every record once, far from file order
  // 37 is odd, so (i * 37) % 256 runs through 0 to 255 once and each record 1 to 256 is named
  // once: 1, 38, 75 and on.
  for (int i = 0; i < 256; ++i) scattered.push_back(static_cast<std::int16_t>((i * 37) % 256 + 1));
  std::vector<std::int16_t> with_negative = scattered;
  // At position 200 the empty entry 0 adds no line and -1 is fatal, so the lines of the first 200
  // entries are kept.
  with_negative.insert(with_negative.begin() + 200, {0, -1, 5});
  // The second read of the node file (records 65 to 128) fails: the walk stops at the first
  // entry naming one of them or a later one.
  const auto first_unread = static_cast<std::size_t>(
      std::find_if(scattered.begin(), scattered.end(), [](auto entry) { return entry >= 65; }) -
      scattered.begin());
  const Case cases[] = {
      {"negative entry, read", false, 0, with_negative, 200, ErrorCode::kBadRecordNumber},
      {"negative entry, mapped", true, 0, with_negative, 200, ErrorCode::kBadRecordNumber},
      {"failed read", false, 3, scattered, first_unread, ErrorCode::kDeviceIoError},
  };
  std::string node_file;
  std::vector<std::string> lines(257);
  for (int r = 1; r <= 256; ++r) {
    node_file += NodeRecordBytes(Sysop("Sysop " + std::to_string(r)));
    lines[r] = "Sysop " + std::to_string(r) + ",1 Main St,Springfield,IL,62701,217-555-0100\r\n";
  }
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.can_map = c.can_map;
    platform.AddFile("N4F1A.NOD", node_file);
    platform.AddFile("N4F1A.IDX", IndexBytes(c.entries));
    if (c.failing_read > 0) platform.FailOn(testing::FileOp::kRead, c.failing_read, c.error);
    RunState state(platform);
    state.current_zone = 2;
    state.current_net = 250;
    // Here fatal failures take the program's real end, caught as ExitCalled, so the report file
    // holds what the writer writes out at that end.
    const testing::ScopedRealFatalPath real_fatal_path;
    int exit_code = 0;
    try {
      const FatalPlatformScope fatal_platform(platform);
      MailingListReport(state);
    } catch (const testing::ExitCalled& exit) {
      exit_code = exit.exit_code;
    }
    EXPECT_EQ(exit_code, 255) << c.name;
    // 0x0060 is kSiteMailingListReadNode, for the negative entry as much as for the failed read.
    EXPECT_EQ(platform.standard_output, FatalReportText(c.error, {kReportsSegment, 0x0060}))
        << c.name;
    std::string want;
    for (std::size_t i = 0; i < c.lines_kept; ++i) want += lines[c.entries[i]];
    EXPECT_EQ(platform.FileBytes("NDR-0003.TXT"), want) << c.name;
  }
}

}  // namespace
}  // namespace ndr

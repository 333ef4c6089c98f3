// MailingListReport over in-memory nets.
#include "reports/mailing_list.h"

#include <gtest/gtest.h>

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

constexpr char kIndex[] = "D\\N4F1A.IDX";
constexpr char kNodes[] = "D\\N4F1A.NOD";
constexpr char kReport[] = "D\\NDR-0003.TXT";
constexpr char kResult[] = "D\\NDR-0003.RCF";

NodeSpec Node(std::string name, std::int16_t deleted = 0) {
  return {.zone = 2, .net = 250, .mail_name = std::move(name), .street = "1 Main St",
          .city = "Springfield", .state = "IL", .postal_code = "62701", .phone = "217-555-0100",
          .deleted = deleted};
}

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
  testing::ScopedFatalThrows fatal_throws_;
};

TEST_F(MailingListTest, ListsLiveRecordsInIndexOrderWithCleanedColumns) {
  NodeSpec padded = Node("  Ann Smith  ");
  padded.street = "";
  padded.phone = " 555-0199 ";
  padded.postal_code = "62702, USA";
  platform_.AddFile(kNodes, NodeRecordBytes(Node("Deleted", -1)) + NodeRecordBytes(padded) +
                                NodeRecordBytes(Node("Bob, Jr", 1)) +
                                NodeRecordBytes(Node("Zed")));
  platform_.AddFile(kIndex, IndexWithNodes({{0, 4}, {3, 1}, {7, 2}}, {0, 3, 2}));
  EXPECT_EQ(Report(),
            "Zed,1 Main St,Springfield,IL,62701,217-555-0100\r\n"
            "Ann Smith,,Springfield,IL,62702, USA,555-0199\r\n"
            "Bob, Jr,1 Main St,Springfield,IL,62701,217-555-0100\r\n"
            "Ann Smith,,Springfield,IL,62702, USA,555-0199\r\n");
  // The node files stay open for the program's end; the report and result files are closed.
  EXPECT_EQ(platform_.OpenFileCount(), 2U);
}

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
  platform_.AddFile(kNodes, "");
  platform_.AddFile(kIndex, IndexBytes({9}));
  EXPECT_EQ(Report(), std::string(",,,\0\0,,\r\n", 9));
}

TEST_F(MailingListTest, ShortOrOddIndexesVisitEveryCompleteEntryAndStayUnchanged) {
  struct Case {
    std::string index;
    std::string want;
  };
  const std::string line = "Zed,1 Main St,Springfield,IL,62701,217-555-0100\r\n";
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
    platform.AddFile(kNodes, NodeRecordBytes(Node("Zed")));
    platform.AddFile(kIndex, c.index);
    RunState state(platform);
    state.data_dir = "D\\";
    state.current_zone = 2;
    state.current_net = 250;
    MailingListReport(state);
    EXPECT_EQ(platform.FileBytes(kReport), c.want) << "index of " << c.index.size() << " bytes";
    EXPECT_EQ(platform.FileBytes(kIndex), c.index);
  }
}

TEST_F(MailingListTest, MissingNodeFilesAreCreatedEmpty) {
  EXPECT_EQ(Report(), "");
  EXPECT_EQ(platform_.FileBytes(kIndex), "");
  EXPECT_EQ(platform_.FileBytes(kNodes), "");
}

TEST_F(MailingListTest, EarlierOutputIsReplacedNotAppended) {
  platform_.AddFile(kResult, "old result code file");
  platform_.AddFile(kReport, "old report\r\n");
  EXPECT_EQ(Report(), "");
}

TEST_F(MailingListTest, FilesAreTouchedInTheirOrder) {
  MailingListReport(state_);
  const std::vector<std::string> want = {
      "create D\\NDR-0003.RCF", "close D\\NDR-0003.RCF", "open D\\N4F1A.NOD",
      "open D\\N4F1A.IDX",      "create D\\NDR-0003.TXT", "close D\\NDR-0003.TXT"};
  EXPECT_EQ(platform_.log, want);
}

TEST_F(MailingListTest, NegativeEntryIsABadRecordNumberAfterTheResultCode) {
  platform_.AddFile(kNodes, NodeRecordBytes(Node("Zed")));
  platform_.AddFile(kIndex, IndexBytes({1, -1, 1}));
  try {
    MailingListReport(state_);
    FAIL() << "no fatal error";
  } catch (const testing::FatalError& error) {
    EXPECT_EQ(error.code, ErrorCode::kBadRecordNumber);
  }
  EXPECT_EQ(platform_.FileBytes(kResult), " 0 \r\n");
}

TEST_F(MailingListTest, WriteFailuresAreFatalWithTheResultCodeFileComplete) {
  platform_.AddFile(kNodes, NodeRecordBytes(Node("Zed")));
  platform_.AddFile(kIndex, IndexBytes({1}));
  platform_.FailOn(testing::FileOp::kWrite, 2, ErrorCode::kDiskFull);
  try {
    MailingListReport(state_);
    FAIL() << "no fatal error";
  } catch (const testing::FatalError& error) {
    EXPECT_EQ(error.code, ErrorCode::kDiskFull);
  }
  EXPECT_EQ(platform_.FileBytes(kResult), " 0 \r\n");
}

}  // namespace
}  // namespace ndr

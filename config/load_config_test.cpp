// LoadConfig over in-memory configuration files.
#include "config/load_config.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/little_endian.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/records.h"

namespace ndr {
namespace {

using testing::ConfigRecordBytes;
using testing::FakePlatform;

// Copies `width` bytes from `offset` into a string so that EXPECT_EQ prints a readable difference;
// offset plus width must stay inside the record.
std::string Bytes(const ConfigRecord& record, std::size_t offset, std::size_t width) {
  return std::string(reinterpret_cast<const char*>(record.data()) + offset, width);
}

// Record n of a file: key and a recognisable byte pattern in the areas a default leaves alone.
std::string MarkedRecord(std::int16_t key_zone, std::int16_t key_net, char mark) {
  // Bytes 0-3 come from the fixed arguments 1 and 100 and are the same in every marked record. The
  // marks fill 4-7, 134-181 and 824 to the end. Byte 900, inside the last area, is then set to
  // 0x55 so that a single byte can be checked by itself.
  std::string record = ConfigRecordBytes(key_zone, key_net, 1, 100);
  for (std::size_t i = 4; i < 8; ++i) record[i] = mark;
  for (std::size_t i = 134; i < 182; ++i) record[i] = mark;
  for (std::size_t i = 824; i < kConfigRecordSizeBytes; ++i) record[i] = mark;
  record[900] = 0x55;
  return record;
}

// data_dir_ starts empty, so LoadConfig looks in the current directory until a test sets it.
// fatal_throws_ turns fatal errors into testing::FatalError, which the failure tests catch.
class LoadConfigTest : public ::testing::Test {
 protected:
  LoadConfigTest() { platform_.AddDirectory("C:\\DATA"); }

  // Record 1 is keyed 0:0, record 2 is 1:100 marked 'b', and record 3 is 3:300 marked 'c'.
  void UseThreeRecords() {
    platform_.AddFile(
        "C:\\DATA\\NODEDUES.CFG",
        MarkedRecord(0, 0, 'a') + MarkedRecord(1, 100, 'b') + MarkedRecord(3, 300, 'c'));
  }

  FakePlatform platform_;
  std::string data_dir_;
  ConfigRecord config_record_{};
  testing::ScopedFatalThrows fatal_throws_;
};

// The created file has length 0, so the 0:0 scan reads record 1 past the end as zeros. Its key 0:0
// matches, so the result is found. The zero 16-bit fields at 804 and 806 are then raised to 1,
// which is the only difference from an all-zero record.
TEST_F(LoadConfigTest, MissingFileIsCreatedEmptyAndReadsAsTheZeroRecord) {
  data_dir_ = "C:\\DATA\\";
  EXPECT_EQ(LoadConfig(platform_, data_dir_, config_record_, 0, 0), -1.0F);
  EXPECT_EQ(platform_.FileBytes("C:\\DATA\\NODEDUES.CFG"), std::string());
  ConfigRecord want{};
  want[804] = 1;
  want[806] = 1;
  EXPECT_EQ(config_record_, want);
  EXPECT_EQ(platform_.OpenFileCount(), 0U);
}

TEST_F(LoadConfigTest, EmptyDataDirUsesTheCurrentDirectory) {
  EXPECT_EQ(LoadConfig(platform_, data_dir_, config_record_, 0, 0), -1.0F);
  EXPECT_TRUE(platform_.HasFile("NODEDUES.CFG"));
}

TEST_F(LoadConfigTest, KeyScanFindsTheRecord) {
  UseThreeRecords();
  data_dir_ = "C:\\DATA\\";
  EXPECT_EQ(LoadConfig(platform_, data_dir_, config_record_, 1, 100), -1.0F);
  EXPECT_EQ(KeyZone(config_record_), 1);
  EXPECT_EQ(config_record_[4], 'b');
  EXPECT_EQ(platform_.OpenFileCount(), 0U);
}

// The scan reads records 1 to 3 and stops at n == record_count == 3. The default then writes its
// fields into a buffer that still holds record 3.
TEST_F(LoadConfigTest, KeyScanWithoutMatchWritesTheDefaultOverTheLastRecord) {
  UseThreeRecords();
  data_dir_ = "C:\\DATA\\";
  EXPECT_EQ(LoadConfig(platform_, data_dir_, config_record_, 2, 250), 0.0F);
  const ConfigRecord& r = config_record_;
  EXPECT_EQ(KeyZone(r), 2);
  EXPECT_EQ(KeyNet(r), 250);
  EXPECT_EQ(Bytes(r, 8, 40), "FIDONET" + std::string(33, ' '));
  EXPECT_EQ(Bytes(r, 356, 10), "2.08      ");
  // Bytes the default leaves alone still hold record 3.
  EXPECT_EQ(Bytes(r, 0, 8), std::string("\x01\x00\x64\x00", 4) + "cccc");
  EXPECT_EQ(Bytes(r, 134, 48), std::string(48, 'c'));
  EXPECT_EQ(r[900], 0x55);
  EXPECT_EQ(Bytes(r, 824, 76), std::string(76, 'c'));
  EXPECT_EQ(platform_.OpenFileCount(), 0U);
}

// Every field of the default record, from bytes written out by hand.
TEST_F(LoadConfigTest, DefaultRecordCarriesExactlyTheDefaultBytes) {
  UseThreeRecords();
  data_dir_ = "C:\\DATA\\";
  // Zone 6 is not 0, so this is a key scan that finds nothing. The key lands at 716 as
  // little-endian 16-bit values: 6 is 06 00 and -7 is F9 FF.
  ASSERT_EQ(LoadConfig(platform_, data_dir_, config_record_, 6, -7), 0.0F);
  const std::string blanks(80, ' ');
  // Little-endian IEEE single-precision 1.0.
  const std::string one_single("\x00\x00\x80\x3F", 4);
  const std::string int_one("\x01\x00", 2);
  struct Row {
    std::size_t offset;
    std::string want;
  };
  // clang-format off
  const Row rows[] = {
    {  8, "FIDONET" + blanks.substr(0, 33)},
    { 48, blanks.substr(0, 40)},
    { 88, std::string(4, '\0')},
    { 92, one_single},
    { 96, one_single},
    {100, int_one},
    {102, int_one},
    {104, blanks.substr(0, 30)},
    {182, blanks.substr(0, 40) + blanks.substr(0, 40) + blanks.substr(0, 40) + blanks.substr(0, 40)},
    {342, std::string("\x0E\x00", 2)},
    {344, std::string(12, '\0')},
    {356, "2.08" + blanks.substr(0, 6)},
    {366, int_one + int_one + int_one},
    {372, blanks.substr(0, 60) + blanks.substr(0, 60)},
    {492, one_single + one_single},
    {500, blanks},
    {580, std::string("\x00\x00\x34\x42", 4)},
    {584, blanks.substr(0, 40) + blanks},
    {704, std::string("\x00\x00\x00\x40", 4) + one_single},
    {712, std::string(4, '\0')},
    {716, std::string("\x06\x00\xF9\xFF", 4)},
    {720, std::string(4, '\0')},
    {724, blanks + ""},
    {804, int_one + int_one},
    {808, std::string(16, '\0')},
  };
  // clang-format on
  for (const Row& row : rows) {
    // The offset names the failing row, because the loop runs on after a failure.
    EXPECT_EQ(Bytes(config_record_, row.offset, row.want.size()), row.want)
        << "at offset " << row.offset;
  }
}

TEST_F(LoadConfigTest, RecordNumberPathTakesTheRecordWhateverItsKey) {
  UseThreeRecords();
  data_dir_ = "C:\\DATA\\";
  // Zone 0 with net 2 reads record number 2 directly and never compares keys.
  EXPECT_EQ(LoadConfig(platform_, data_dir_, config_record_, 0, 2), -1.0F);
  EXPECT_EQ(KeyZone(config_record_), 1);
  EXPECT_EQ(KeyNet(config_record_), 100);
}

TEST_F(LoadConfigTest, RecordNumberPathPastTheEndDefaultsOverThePreviousBuffer) {
  UseThreeRecords();
  data_dir_ = "C:\\DATA\\";
  config_record_.fill(0x77);
  // Net 4 is above record_count 3, so nothing is read. The default is built with key 0:0 over the
  // 0x77 fill, and bytes outside its fields stay 0x77.
  EXPECT_EQ(LoadConfig(platform_, data_dir_, config_record_, 0, 4), 0.0F);
  EXPECT_EQ(KeyZone(config_record_), 0);
  EXPECT_EQ(KeyNet(config_record_), 0);
  EXPECT_EQ(Bytes(config_record_, 8, 40), std::string(40, ' '));
  EXPECT_EQ(config_record_[0], 0x77);
  EXPECT_EQ(config_record_[2000], 0x77);
}

TEST_F(LoadConfigTest, NetworkNameDependsOnTheZoneAskedFor) {
  struct Case {
    float zone;
    float net;
    std::string want;
  };
  // Each case has one record keyed 9:9. Case {0, 0} is a scan too, because the record-number path
  // needs a nonzero net, so no case finds a record.
  const Case cases[] = {{1, 1, "FIDONET"}, {6, 1, "FIDONET"}, {7, 1, ""}, {0, 0, ""}, {-1, 5, ""}};
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.AddFile("NODEDUES.CFG", ConfigRecordBytes(9, 9));
    ConfigRecord config_record{};
    EXPECT_EQ(LoadConfig(platform, "", config_record, c.zone, c.net), 0.0F) << c.zone;
    EXPECT_EQ(Bytes(config_record, 8, 40), (c.want + std::string(40, ' ')).substr(0, 40)) << c.zone;
  }
}

TEST_F(LoadConfigTest, ZeroInTheNeverZeroFieldsBecomesOne) {
  std::string record = ConfigRecordBytes(1, 100);
  // The record is keyed 1:100, so the scan finds it. The field at 804 is zero and is raised to 1,
  // while the field at 806 is already 5 and is left alone.
  record[806] = 5;
  platform_.AddFile("NODEDUES.CFG", record);
  ASSERT_EQ(LoadConfig(platform_, data_dir_, config_record_, 1, 100), -1.0F);
  EXPECT_EQ(LoadInt16(config_record_, 804), 1);
  EXPECT_EQ(LoadInt16(config_record_, 806), 5);
}

TEST_F(LoadConfigTest, NegativeRecordNumberIsFatal) {
  UseThreeRecords();
  data_dir_ = "C:\\DATA\\";
  try {
    // Net -1 passes the net <= record_count test (-1 <= 3), so ReadRecord is asked for record -1,
    // which is fatal.
    LoadConfig(platform_, data_dir_, config_record_, 0, -1);
    FAIL() << "no fatal error";
  } catch (const testing::FatalError& error) {
    EXPECT_EQ(error.code, ErrorCode::kBadRecordNumber);
  }
}

TEST_F(LoadConfigTest, ScanOfAPartialFileEndsAfterTheFirstRecordWhollyPastTheEnd) {
  // One whole record and part of a second: 1.5 records.
  platform_.AddFile("NODEDUES.CFG",
                    ConfigRecordBytes(5, 5) + ConfigRecordBytes(6, 6).substr(0, 1106));
  // record_count is 1.5, so n == record_count never holds. Record 2 is partial. Record 3 starts at
  // two record sizes, which is past the length of 1.5 record sizes, so the scan reads it as zeros
  // and stops after it.
  EXPECT_EQ(LoadConfig(platform_, data_dir_, config_record_, 9, 9), 0.0F);
  EXPECT_EQ(platform_.OpenFileCount(), 0U);
  // A scan for 0:0 stops on that zero record and counts it found.
  EXPECT_EQ(LoadConfig(platform_, data_dir_, config_record_, 0, 0), -1.0F);
  EXPECT_EQ(KeyZone(config_record_), 0);
}

TEST_F(LoadConfigTest, KeyScanOfAnEmptyFileForAnotherKeyReportsNotFound) {
  // Length 0: record 1 reads as zeros and does not match 1:100. Since (1 - 1) * size >= 0, the
  // loop ends at once.
  platform_.AddFile("NODEDUES.CFG", "");
  EXPECT_EQ(LoadConfig(platform_, data_dir_, config_record_, 1, 100), 0.0F);
  EXPECT_EQ(KeyZone(config_record_), 1);
}

TEST_F(LoadConfigTest, FileFailuresAreFatalWithTheMappedMessage) {
  struct Case {
    testing::FileOp op;
    ErrorCode error;
  };
  const Case cases[] = {
      {testing::FileOp::kOpen, ErrorCode::kPathNotFound},
      {testing::FileOp::kOpen, ErrorCode::kTooManyFiles},
      {testing::FileOp::kOpen, ErrorCode::kPathFileAccessError},
      {testing::FileOp::kLength, ErrorCode::kDeviceIoError},
      {testing::FileOp::kRead, ErrorCode::kDeviceIoError},
      {testing::FileOp::kClose, ErrorCode::kDeviceIoError},
  };
  // A fresh platform holds a single 0:0 record, so a 0:0 scan uses every operation once. The error
  // code injected by FailOn must come back in the FatalError.
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.AddFile("NODEDUES.CFG", ConfigRecordBytes(0, 0));
    platform.FailOn(c.op, 1, c.error);
    ConfigRecord config_record{};
    try {
      LoadConfig(platform, "", config_record, 0, 0);
      ADD_FAILURE() << "no fatal error for " << static_cast<int>(c.error);
    } catch (const testing::FatalError& error) {
      EXPECT_EQ(error.code, c.error);
    }
  }
}

}  // namespace
}  // namespace ndr

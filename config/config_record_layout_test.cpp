// The configuration record layout against bytes written by hand: every offset, width and value
// below is the format's, typed in here, not taken from the code's constants or default table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/config_record.h"
#include "testing/records.h"

namespace ndr {
namespace {

struct Piece {
  std::size_t offset;
  std::string bytes;
};

std::string Blanks(std::size_t width) { return std::string(width, ' '); }
std::string Zeros(std::size_t width) { return std::string(width, '\0'); }
std::string Text(const std::string& text, std::size_t width) {
  return text + Blanks(width - text.size());
}

// What a default record for key 2:250 writes, byte for byte. Singles: 1.0 is 00 00 80 3F, 2.0 is
// 00 00 00 40, 45.0 is 00 00 34 42.
// clang-format off
const std::string kOne16{'\x01', '\x00'};
const std::string kOneSingle{'\x00', '\x00', '\x80', '\x3F'};
const Piece kDefaultFor2x250[] = {
  // offset  bytes
  {     8, Text("FIDONET", 40)},
  {    48, Blanks(40)},
  {    88, Zeros(4)},
  {    92, kOneSingle},
  {    96, kOneSingle},
  {   100, kOne16},
  {   102, kOne16},
  {   104, Blanks(30)},
  {   182, Blanks(160)},                                   // four texts of 40
  {   342, {'\x0E', '\x00'}},                              // 14
  {   344, Zeros(12)},
  {   356, Text("2.08", 10)},
  {   366, kOne16},
  {   368, kOne16},
  {   370, kOne16},
  {   372, Blanks(120)},                                   // four texts of 30
  {   492, kOneSingle},
  {   496, kOneSingle},
  {   500, Blanks(80)},
  {   580, {'\x00', '\x00', '\x34', '\x42'}},              // 45.0
  {   584, Blanks(40)},
  {   624, Blanks(80)},
  {   704, {'\x00', '\x00', '\x00', '\x40'}},              // 2.0
  {   708, kOneSingle},
  {   712, Zeros(4)},
  {   716, {'\x02', '\x00'}},                              // KeyZone 2
  {   718, {'\xFA', '\x00'}},                              // KeyNet 250
  {   720, Zeros(4)},
  {   724, Blanks(80)},
  {   804, kOne16},
  {   806, kOne16},
  {   808, Zeros(16)},
};
// clang-format on

ConfigRecord Filled(std::uint8_t byte) {
  ConfigRecord record;
  record.fill(byte);
  return record;
}

TEST(ConfigRecordLayout, SizeIsTheFormats) { EXPECT_EQ(kConfigRecordSizeBytes, 2212U); }

TEST(ConfigRecordLayout, DefaultRecordIsTheFormatsBytesAndLeavesTheRest) {
  // Bytes the default does not write keep what the buffer held: 0xA5 here.
  std::string want(2212, '\xA5');
  for (const Piece& piece : kDefaultFor2x250)
    want.replace(piece.offset, piece.bytes.size(), piece.bytes);

  ConfigRecord record = Filled(0xA5);
  PrepareDefaultConfig(record, 2, 250);
  const std::string got(record.begin(), record.end());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(static_cast<unsigned char>(got[i]), static_cast<unsigned char>(want[i]))
        << "first difference at byte " << i;
  }
}

TEST(ConfigRecordLayout, KeyAndHomeFieldsDecodeFromTheirOffsets) {
  std::string bytes(2212, '\0');
  bytes.replace(0, 4, std::string{'\x03', '\x00', '\x64', '\x00'});    // HomeZone 3, HomeNet 100
  bytes.replace(716, 4, std::string{'\xFE', '\xFF', '\x10', '\x27'});  // KeyZone -2, KeyNet 10000
  ConfigRecord record{};
  std::copy(bytes.begin(), bytes.end(), record.begin());
  EXPECT_EQ(HomeZone(record), 3);
  EXPECT_EQ(HomeNet(record), 100);
  EXPECT_EQ(KeyZone(record), -2);
  EXPECT_EQ(KeyNet(record), 10000);
}

TEST(ConfigRecordLayout, EncoderWritesTheFormatsBytes) {
  std::string want(2212, '\0');
  want.replace(0, 4, std::string{'\x02', '\x00', '\xFA', '\x00'});
  want.replace(716, 4, std::string{'\x00', '\x00', '\x00', '\x00'});
  EXPECT_EQ(testing::ConfigRecordBytes(0, 0, 2, 250), want);
}

}  // namespace
}  // namespace ndr

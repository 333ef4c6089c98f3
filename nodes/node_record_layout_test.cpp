// The node record layout against a record written by hand: offsets and widths below are the
// format's, typed in here, not taken from the code, so a moved field constant cannot hide behind
// an encoder that moved with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "nodes/node_record.h"
#include "platform/little_endian.h"
#include "testing/records.h"
#include "text/clean_field.h"

namespace ndr {
namespace {

struct Piece {
  std::size_t offset;
  std::string bytes;
};

// 2:250/17.3, deleted mark 1 (live), every text field filled to its width.
// clang-format off
const Piece kRecordPieces[] = {
  // offset  bytes
  {     0, {'\x02', '\x00'}},                       // Zone 2
  {     2, {'\xFA', '\x00'}},                       // Net 250
  {     4, {'\x11', '\x00'}},                       // Node 17
  {     6, {'\x03', '\x00'}},                       // Point 3
  {    33, "Jane Q. Sysop            "},            // MailName, 25
  {    58, "12 Harbour Road               "},       // Street, 30
  {   108, "Portsmouth          "},                 // City, 20
  {   128, "NH"},                                   // State, 2
  {   135, "603-555-0147"},                         // Phone, 12
  {  3049, "03801     "},                           // PostalCode, 10
  {  3097, {'\x01', '\x00'}},                       // Deleted 1
};
// clang-format on

std::string HandWrittenRecord() {
  std::string record(4096, '\0');
  for (const Piece& piece : kRecordPieces)
    record.replace(piece.offset, piece.bytes.size(), piece.bytes);
  return record;
}

NodeRecord AsRecord(const std::string& bytes) {
  NodeRecord record{};
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return record;
}

TEST(NodeRecordLayout, SizeIsTheFormats) { EXPECT_EQ(kNodeRecordSizeBytes, 4096U); }

TEST(NodeRecordLayout, FieldsDecodeFromTheirOffsets) {
  const NodeRecord record = AsRecord(HandWrittenRecord());
  EXPECT_EQ(LoadInt16(record, kZoneOffset), 2);
  EXPECT_EQ(LoadInt16(record, kNetOffset), 250);
  EXPECT_EQ(LoadInt16(record, kNodeOffset), 17);
  EXPECT_EQ(LoadInt16(record, kPointOffset), 3);
  EXPECT_EQ(LoadInt16(record, kDeletedOffset), 1);

  struct Case {
    const char* name;
    TextField field;
    std::string want;
  };
  const Case cases[] = {
      {"MailName", kMailName, "Jane Q. Sysop"},
      {"Street", kStreet, "12 Harbour Road"},
      {"City", kCity, "Portsmouth"},
      {"State", kState, "NH"},
      {"Phone", kPhone, "603-555-0147"},
      {"PostalCode", kPostalCode, "03801"},
  };
  for (const Case& c : cases) {
    // Full width: a field that starts or ends one byte off picks up a neighbour's byte or a zero.
    const std::string_view raw = FieldBytes(record, c.field);
    EXPECT_EQ(CleanField(std::string(raw)), c.want) << c.name;
    EXPECT_EQ(raw.find('\0'), std::string_view::npos) << c.name;
  }
}

TEST(NodeRecordLayout, EncoderWritesTheFormatsBytes) {
  const std::string encoded = testing::NodeRecordBytes({.zone = 2,
                                                        .net = 250,
                                                        .node = 17,
                                                        .point = 3,
                                                        .mail_name = "Jane Q. Sysop",
                                                        .street = "12 Harbour Road",
                                                        .city = "Portsmouth",
                                                        .state = "NH",
                                                        .postal_code = "03801",
                                                        .phone = "603-555-0147",
                                                        .deleted = 1});
  const std::string want = HandWrittenRecord();
  ASSERT_EQ(encoded.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(encoded[i], want[i]) << "first difference at byte " << i;
  }
}

TEST(IndexLayout, EntriesAreLittleEndianWordsFromByteZero) {
  // Node 0 at bytes 0-1, node 9999 at bytes 19998-19999, the first point at 20000-20001.
  const std::string index = testing::IndexWithNodes({{0, 1}, {9999, 0x0102}}, {-1});
  ASSERT_EQ(index.size(), 20002U);
  EXPECT_EQ(index.substr(0, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(index.substr(19998, 2), std::string("\x02\x01", 2));
  EXPECT_EQ(index.substr(20000, 2), std::string("\xFF\xFF", 2));
  EXPECT_EQ(kNodeAreaSizeBytes, 20000);
  EXPECT_EQ(kNodeAreaEntries, 10000);
}

}  // namespace
}  // namespace ndr

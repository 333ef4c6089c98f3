// Test-only record encoders.
#include "testing/records.h"

#include <algorithm>

#include "config/config_record.h"
#include "nodes/node_record.h"

namespace ndr::testing {
namespace {

// Little-endian, low byte first: 250 gives bytes 0xFA 0x00, and -2 (bits 0xFFFE) gives 0xFE 0xFF.
void PutInt16(std::string& bytes, std::size_t offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<char>(bits & 0xFF);
  bytes[offset + 1] = static_cast<char>(bits >> 8);
}

void PutText(std::string& bytes, TextField field, const std::string& text) {
  // The text is space-padded and then cut to the field width. With width 5, "AB" becomes "AB   "
  // and "ABCDEFG" becomes "ABCDE". The replacement has the same length, so the record size stays
  // fixed.
  const std::string filled = (text + std::string(field.width, ' ')).substr(0, field.width);
  bytes.replace(field.offset, field.width, filled);
}

}  // namespace

std::string ConfigRecordBytes(std::int16_t key_zone, std::int16_t key_net, std::int16_t home_zone,
                              std::int16_t home_net) {
  // Each field has its own offset, so the order of writes does not matter; every other byte stays
  // zero.
  std::string bytes(kConfigRecordSizeBytes, '\0');
  PutInt16(bytes, kHomeZoneOffset, home_zone);
  PutInt16(bytes, kHomeNetOffset, home_net);
  PutInt16(bytes, kKeyZoneOffset, key_zone);
  PutInt16(bytes, kKeyNetOffset, key_net);
  return bytes;
}

std::string NodeRecordBytes(const NodeSpec& node) {
  std::string bytes(kNodeRecordSizeBytes, '\0');
  PutInt16(bytes, kZoneOffset, node.zone);
  PutInt16(bytes, kNetOffset, node.net);
  PutInt16(bytes, kNodeOffset, node.node);
  PutInt16(bytes, kPointOffset, node.point);
  PutText(bytes, kMailName, node.mail_name);
  PutText(bytes, kStreet, node.street);
  PutText(bytes, kCity, node.city);
  PutText(bytes, kState, node.state);
  PutText(bytes, kPhone, node.phone);
  PutText(bytes, kPostalCode, node.postal_code);
  PutInt16(bytes, kDeletedOffset, node.deleted);
  return bytes;
}

std::string IndexBytes(const std::vector<std::int16_t>& entries) {
  // Two bytes per entry, so an empty vector gives an empty string.
  std::string bytes(entries.size() * 2, '\0');
  for (std::size_t i = 0; i < entries.size(); ++i) PutInt16(bytes, 2 * i, entries[i]);
  return bytes;
}

std::string IndexWithNodes(const std::vector<std::pair<int, std::int16_t>>& node_entries,
                           const std::vector<std::int16_t>& point_entries) {
  // A node with no entry in the map keeps record 0. For a node repeated in the map, the last pair
  // wins. at() throws out_of_range for a node number outside the node area.
  std::vector<std::int16_t> entries(kNodeAreaEntries, 0);
  for (const auto& [node, record] : node_entries)
    entries.at(static_cast<std::size_t>(node)) = record;
  // Point entries follow the node area directly, starting at entry kNodeAreaEntries.
  entries.insert(entries.end(), point_entries.begin(), point_entries.end());
  return IndexBytes(entries);
}

}  // namespace ndr::testing

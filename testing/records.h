// Test-only encoders for the package's binary files, and a small data-directory description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ndr::testing {

// A configuration record: zero bytes but for the key and the home zone and net.
std::string ConfigRecordBytes(std::int16_t key_zone, std::int16_t key_net,
                              std::int16_t home_zone = 0, std::int16_t home_net = 0);

struct NodeSpec {
  std::int16_t zone = 0;
  std::int16_t net = 0;
  std::int16_t node = 0;
  std::int16_t point = 0;
  std::string mail_name;
  std::string street;
  std::string city;
  std::string state;
  std::string postal_code;
  std::string phone;
  std::int16_t deleted = 0;
};

// A 4096-byte node record: the text fields blank-filled (cut at their width), other bytes zero.
std::string NodeRecordBytes(const NodeSpec& node);

// Index file bytes: each entry a 16-bit little-endian integer.
std::string IndexBytes(const std::vector<std::int16_t>& entries);

// The index of a net whose node k has its record at nodes[k]: entries 1..10000 from the map,
// then the point entries.
std::string IndexWithNodes(const std::vector<std::pair<int, std::int16_t>>& node_entries,
                           const std::vector<std::int16_t>& point_entries = {});

}  // namespace ndr::testing

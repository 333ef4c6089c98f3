// Node address text: zone:net/node.point to numbers and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ndr {

struct NodeAddress {
  std::int16_t zone;
  std::int16_t net;
  std::int16_t node;
  std::int16_t point;
};

// Reads an address text; missing zone and net come from `current_zone` and `current_net`. "N/A"
// (any case) and the empty text give 0, 0, -1, 0. A text beginning with "." gives only a point
// and leaves `node` unwritten. Fails only through TextToNumber's type-mark stop.
void ParseAddress(std::string_view text, float current_zone, float current_net, float& zone,
                  float& net, float& node, float& point);

// zone:net/node.point, the point always written; the empty text when the node is -1.
std::string FormatAddress(const NodeAddress& address);

}  // namespace ndr

// The run's program-wide variables: one of each, alive for the whole run, handed by reference to
// the routines that read or write them.
#pragma once

#include <string>

#include "config/config_record.h"
#include "nodes/node_record.h"
#include "platform/platform.h"

namespace ndr {

struct RunState {
  explicit RunState(Platform& host) : platform(host) {}

  Platform& platform;
  std::string data_dir;      // DataDir: empty, or ending in a backslash
  float current_zone = 0;    // CurrentZone
  float current_net = 0;     // CurrentNet
  std::string command_text;  // CommandText
  ConfigRecord config_record{};
  NodeRecord current_node_record{};
  NodeRecord found_node_record{};
};

}  // namespace ndr

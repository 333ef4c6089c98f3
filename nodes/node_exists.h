// Node lookup by address.
#pragma once

#include <string>

#include "nodes/node_record.h"
#include "platform/platform.h"

namespace ndr {

// -1 when the node or point whose address stands in `current_node_record` has a live record in
// its net's node record file in `data_dir`, else 0. Brings an index shorter than its node area up
// to 20000 bytes; every record examined is read into `found_node_record`. Opens and closes the
// files itself; file failures and record numbers below 1 are fatal.
float NodeExists(Platform& platform, const std::string& data_dir,
                 const NodeRecord& current_node_record, NodeRecord& found_node_record);

}  // namespace ndr

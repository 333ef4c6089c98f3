// Node lookup by address.
#pragma once

#include "driver/run_state.h"

namespace ndr {

// -1 when the node or point whose address stands in state.current_node_record has a live record
// in its net's node record file, else 0. Brings an index shorter than its node area up to 20000
// bytes; every record examined is read into state.found_node_record. Opens and closes the files
// itself; file failures and record numbers below 1 are fatal.
float NodeExists(RunState& state);

}  // namespace ndr

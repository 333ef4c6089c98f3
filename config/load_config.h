// Loading one record of the configuration file "NODEDUES.CFG".
#pragma once

#include "driver/run_state.h"

namespace ndr {

// Loads the record keyed zone:net into state.config_record (zone 0 with a net other than 0 loads
// record number `net` instead) and returns -1 when it came from the file; otherwise prepares the
// default record there and returns 0. File failures and a record number below 1 are fatal.
float LoadConfig(RunState& state, float zone, float net);

}  // namespace ndr

// The whole run: start-up, network selection, the report, the program's end.
#pragma once

#include "platform/platform.h"
#include "state/run_state.h"

namespace ndr {

// Forms CommandText from the command tail and, when it is not empty, makes the zone and net of
// the address it holds current. ConfigRecord keeps the home net's record.
void SelectNetwork(RunState& state);

// Runs the program on `platform` and ends it: exit code 0, or 255 after a fatal report.
[[noreturn]] void RunProgram(Platform& platform);

}  // namespace ndr

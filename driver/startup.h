// Start-up: the data directory, the home net, and the command text.
#pragma once

#include <string>
#include <string_view>

#include "state/run_state.h"

namespace ndr {

// `path` unchanged when it ends in a backslash, else `path` and one backslash.
std::string AddTrailingBackslash(std::string_view path);

// DataDir from NODEDUES, the package-wide record, the home zone and net made current, and the
// home net's record in state.config_record.
void StartUp(RunState& state);

// The command tail up to its first CR or NUL, leading blanks dropped, a to z in capitals.
std::string FormCommandText(std::string_view command_tail);

}  // namespace ndr

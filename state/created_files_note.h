// The lines on standard error that tell a user which missing files the run created empty: a
// silent new NODEDUES.CFG or a net's empty files are how a misspelt NODEDUES or a mistyped
// address show themselves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_rules.h"
#include "state/run_state.h"

namespace ndr {

// After the configuration's first open: `nodedues` is the variable's value, if set. Says nothing
// unless `created` holds the configuration.
void NoteCreatedConfiguration(const RunState& state, const std::optional<std::string>& nodedues,
                              const std::vector<CreatedFile>& created);

// After the current net's files are opened. Says nothing unless `created` holds one of them.
void NoteCreatedNetFiles(const RunState& state, const std::vector<CreatedFile>& created);

}  // namespace ndr

// Test-only, Windows: a built program run on a console of its own that has no window, as front
// ends start console programs (CREATE_NO_WINDOW) so that no window flashes.
#pragma once

#include "testing/child_process.h"

namespace ndr::testing {

struct HiddenConsoleResult {
  int exit_code = -1;
  bool timed_out = false;  // the child was still running at the deadline, and was ended
};

// Runs `request` with its standard input, output and error on a new console without a window:
// no one sees what it writes there, and no one can type to it. A child still running after
// `timeout_ms` is ended. The request's output options do not apply.
HiddenConsoleResult RunOnHiddenConsole(const ChildRequest& request, int timeout_ms);

}  // namespace ndr::testing

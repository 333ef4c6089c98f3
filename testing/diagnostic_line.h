// Test-only: the lines the program writes on standard error.
#pragma once

#include <string>
#include <string_view>

#include "platform/host_text.h"

namespace ndr::testing {

// The whole line for `text`, as this host's program writes it.
inline std::string DiagnosticLine(std::string_view text) {
  std::string line(kHostText.program_name);
  line += ": ";
  line += text;
  line += kHostText.line_end;
  return line;
}

// Whether `error` is one line of a fatal end: "<program>: cannot ...".
inline bool IsOneFatalLine(std::string_view error) {
  const std::string start = std::string(kHostText.program_name) + ": cannot ";
  return error.starts_with(start) && error.ends_with(kHostText.line_end) &&
         error.find('\n') == error.size() - 1;
}

}  // namespace ndr::testing

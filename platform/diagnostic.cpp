// WriteDiagnosticLine: one line on standard error, whole, even without memory to build it.
#include "platform/diagnostic.h"

#include <new>
#include <string>

#include "platform/host_text.h"

namespace ndr {

void WriteDiagnosticLine(Platform& platform, std::string_view text) noexcept {
  try {
    std::string line;
    line.reserve(kHostText.program_name.size() + 2 + text.size() + kHostText.line_end.size());
    line += kHostText.program_name;
    line += ": ";
    line += text;
    line += kHostText.line_end;
    platform.WriteStandardError(line);
  } catch (...) {
    // No memory for one line (the fatal end of "Out of memory"): the pieces as they are.
    try {
      platform.WriteStandardError(kHostText.program_name);
      platform.WriteStandardError(": ");
      platform.WriteStandardError(text);
      platform.WriteStandardError(kHostText.line_end);
    } catch (...) {
    }
  }
}

}  // namespace ndr

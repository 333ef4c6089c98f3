// The words that every host gives for refusing to empty an input.
#include "platform/platform.h"

namespace ndr {

std::string ReasonSameFileAsInput(std::string_view input_path) {
  std::string reason = "it is the same file as ";
  reason += input_path;
  reason += ", which this run reads";
  return reason;
}

}  // namespace ndr

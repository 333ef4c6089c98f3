// How this host shows text meant for people: the program's name as typed there, its line end,
// and where the full documentation lives.
#pragma once

#include <string_view>

namespace ndr {

struct HostText {
  std::string_view program_name;
  std::string_view line_end;
  std::string_view documentation;
};

// Defined by each host in its own files.
extern const HostText kHostText;

}  // namespace ndr

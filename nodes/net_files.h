// Naming of a net's index and node record files.
#pragma once

#include <string>

namespace ndr {

// Hexadecimal text (capitals, no leading zeros, no sign) of zone * 10000 + net, computed exactly
// and rounded half to even into a 32-bit integer; a negative value shows its two's complement.
std::string NetFileStem(float zone, float net);

// DataDir + "N" + stem + ".IDX" / ".NOD".
std::string IndexFilePath(const std::string& data_dir, float zone, float net);
std::string NodeFilePath(const std::string& data_dir, float zone, float net);

}  // namespace ndr

// File names of a net's node files.
#include "nodes/net_files.h"

#include <cmath>
#include <cstdint>

#include "platform/byte_text.h"

namespace ndr {

std::string NetFileStem(float zone, float net) {
  // A double holds the product and the sum of any two singles of whole numbers exactly; single
  // precision would not (3000:1 gives 30000001).
  const double value = std::nearbyint(static_cast<double>(zone) * 10000.0 + net);
  // Kept total: an address far outside the 16-bit range wraps to 32 bits instead of failing.
  std::uint32_t bits = 0;
  if (std::isfinite(value)) {
    bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::fmod(value, 4294967296.0)));
  }
  std::string stem;
  do {
    stem.insert(stem.begin(), HexDigit(bits));
    bits >>= 4;
  } while (bits != 0);
  return stem;
}

std::string IndexFilePath(const std::string& data_dir, float zone, float net) {
  return data_dir + "N" + NetFileStem(zone, net) + ".IDX";
}

std::string NodeFilePath(const std::string& data_dir, float zone, float net) {
  return data_dir + "N" + NetFileStem(zone, net) + ".NOD";
}

}  // namespace ndr

// ParseAddress on any bytes, from any current zone and net (the first four bytes).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "testing/fatal_capture.h"
#include "text/address.h"
#include "text/clean_field.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ndr::testing::ScopedFatalThrows fatal_throws;
  if (size < 4) return 0;
  const auto current_zone = static_cast<float>(static_cast<std::int16_t>(data[0] | data[1] << 8));
  const auto current_net = static_cast<float>(static_cast<std::int16_t>(data[2] | data[3] << 8));
  const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
  // A number cannot read as NaN, so NaN marks a variable that was not written.
  const float unwritten = std::numeric_limits<float>::quiet_NaN();
  float zone = unwritten;
  float net = unwritten;
  float node = unwritten;
  float point = unwritten;
  try {
    ndr::ParseAddress(text, current_zone, current_net, zone, net, node, point);
  } catch (const ndr::testing::FatalError& error) {
    ndr::fuzzing::Require(error.code == ndr::ErrorCode::kTypeMismatch,
                          "the only failure is a type mismatch");
    return 0;
  }
  ndr::fuzzing::Require(!std::isnan(zone) && !std::isnan(net) && !std::isnan(point),
                        "zone, net and point are always written");
  if (ndr::CleanField(text).empty()) {
    ndr::fuzzing::Require(zone == 0 && net == 0 && node == -1 && point == 0,
                          "no address gives 0, 0, -1, 0");
  }
  return 0;
}

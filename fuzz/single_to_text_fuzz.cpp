// SingleToText on any single: a sign byte, and digits that read back within half a unit of the
// seventh significant digit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "testing/fatal_capture.h"
#include "text/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ndr::testing::ScopedFatalThrows fatal_throws;
  // Fewer than four bytes cannot fill a float, so such inputs are skipped.
  if (size < 4) return 0;
  float value = 0;
  // memcpy accepts any bit pattern, infinities and NaNs included, without breaking aliasing rules.
  std::memcpy(&value, data, sizeof value);
  const std::string text = ndr::SingleToText(value);
  ndr::fuzzing::Require(text.size() >= 2 && text.size() <= 14, "a sign byte and at most 13 more");
  ndr::fuzzing::Require(text[0] == ' ' || text[0] == '-', "the text begins with its sign byte");
  // Infinities and NaN get only the length and sign-byte checks, since they have no digits to read
  // back.
  if (!std::isfinite(value)) return 0;
  ndr::fuzzing::Require((text[0] == '-') == (value < 0), "the sign byte shows the sign");
  double read_back = 0;
  try {
    read_back = ndr::TextToNumber(text);
  } catch (const ndr::testing::FatalError&) {
    ndr::fuzzing::Require(false, "the text reads back without a failure");
  }
  // Widening to double is exact, so the bound is measured against the single's true value.
  // 5.0000001e-7 is half of 1e-6, with a slight margin for rounding in the read back.
  const double exact = value;
  ndr::fuzzing::Require(std::fabs(read_back - exact) <= std::fabs(exact) * 5.0000001e-7,
                        "the text reads back within half a unit of the seventh digit");
  return 0;
}

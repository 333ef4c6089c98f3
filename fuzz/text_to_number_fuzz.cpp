// TextToNumber on any bytes: ends with a number, or with "Type mismatch" after a type mark.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "testing/fatal_capture.h"
#include "text/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ndr::testing::ScopedFatalThrows fatal_throws;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    // Reading the same text twice checks that the result depends on the text alone.
    const double first = ndr::TextToNumber(text);
    const double again = ndr::TextToNumber(text);
    // NaN never equals itself, so two NaN results count as the same reading.
    ndr::fuzzing::Require(first == again || (first != first && again != again),
                          "the same text reads as the same number");
  } catch (const ndr::testing::FatalError& error) {
    // A fatal error with any other code aborts the run as a broken property.
    ndr::fuzzing::Require(error.code == ndr::ErrorCode::kTypeMismatch,
                          "the only failure is a type mismatch");
  }
  return 0;
}

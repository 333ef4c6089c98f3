// CleanField on any bytes: a piece of its argument, without outer blanks, stable when repeated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/clean_field.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view field(reinterpret_cast<const char*>(data), size);
  const std::string cleaned = ndr::CleanField(field);
  ndr::fuzzing::Require(field.find(cleaned) != std::string_view::npos,
                        "the result is a piece of the field");
  ndr::fuzzing::Require(cleaned.empty() || (cleaned.front() != ' ' && cleaned.back() != ' '),
                        "no blank at either end");
  ndr::fuzzing::Require(ndr::CleanField(cleaned) == cleaned, "cleaning twice changes nothing");
  return 0;
}

// Micro-benchmarks of the text routines that the report and the number conversions run most.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "text/clean_field.h"
#include "text/number_text.h"

namespace {

// Fields as the report meets them: fill blanks, never-written zero bytes, full-width text.
std::vector<std::string> SampleFields() {
  // The six samples cover trailing fill blanks, a field of zero bytes, leading and trailing blanks
  // together, a field of nothing but blanks, a shorter field, and text with no blanks to drop, so
  // the timing averages over several shapes rather than one.
  return {
      std::string("Fido Software") + std::string(17, ' '),
      std::string(30, '\0'),
      "  164 Shipley Avenue          ",
      std::string(30, ' '),
      "1-415-555-0123      ",
      "Daly City, California, USA Bay",
  };
}

void BM_CleanField(benchmark::State& state) {
  const std::vector<std::string> fields = SampleFields();
  std::size_t index = 0;
  for (auto _ : state) {
    // DoNotOptimize keeps the result in use, so the compiler cannot drop the call whose cost is
    // being timed.
    benchmark::DoNotOptimize(ndr::CleanField(fields[index]));
    // Cycling the index modulo the vector size feeds the samples in turn, so with six fields each
    // one is timed every sixth iteration.
    index = (index + 1) % fields.size();
  }
}
BENCHMARK(BM_CleanField);

// The form that the report uses: a view, nothing copied.
void BM_CleanFieldView(benchmark::State& state) {
  const std::vector<std::string> fields = SampleFields();
  std::size_t index = 0;
  for (auto _ : state) {
    // Same samples and same cycling as BM_CleanField, so the two timings differ only in the
    // routine called.
    benchmark::DoNotOptimize(ndr::CleanFieldView(fields[index]));
    index = (index + 1) % fields.size();
  }
}
BENCHMARK(BM_CleanFieldView);

void BM_SingleToText(benchmark::State& state) {
  // Signs, fractions, whole numbers and magnitudes from tiny to near the largest float are mixed,
  // so the average is not of one kind of value.
  const std::vector<float> values = {250.0f,     -12.5f,  0.05f,      1.0f / 3.0f, 123456.78f,
                                     12345678.f, 1.5e-7f, 1234566.5f, 0.15f,       3.4e38f};
  std::size_t index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ndr::SingleToText(values[index]));
    index = (index + 1) % values.size();
  }
}
BENCHMARK(BM_SingleToText);

void BM_TextToNumber(benchmark::State& state) {
  // The inputs vary in shape: a leading blank, address punctuation, a date, an exponent, a
  // hexadecimal prefix, an embedded blank and a long fraction.
  const std::vector<std::string> texts = {" 17",   "2:250/17#0", "633/410", "12-25-95",
                                          "1.5E2", "&H1F",       "#0",      "123456.78",
                                          "2 50",  ".0000001"};
  std::size_t index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ndr::TextToNumber(texts[index]));
    index = (index + 1) % texts.size();
  }
}
BENCHMARK(BM_TextToNumber);

}  // namespace

// Number texts: integers and singles as text, and text read as a number with its type marks.
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "testing/fatal_capture.h"

namespace ndr {
namespace {

TEST(IntToTextTest, SignByteThenDigits) {
  struct Case {
    std::int16_t value;
    std::string want;
  };
  const Case cases[] = {
      {0, " 0"},         {5, " 5"},          {-1, "-1"},   {250, " 250"},
      {32767, " 32767"}, {-32768, "-32768"}, {-10, "-10"}, {1000, " 1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(IntToText(c.value), c.want) << c.value;
}

TEST(SingleToTextTest, Forms) {
  struct Case {
    float value;
    std::string want;
  };
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {250.0f, " 250"},
      {-12.5f, "-12.5"},
      {1200.0f, " 1200"},
      {0.05f, " .05"},
      {-0.5f, "-.5"},
      {0.5f, " .5"},
      {100.0f, " 100"},
      {1e6f, " 1000000"},
      {0.0000001f, " .0000001"},
      {0.1234567f, " .1234567"},
      {0.01234567f, " 1.234567E-02"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {123456.78f, " 123456.8"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {1.5e-7f, " 1.5E-07"},
      {1.5e20f, " 1.5E+20"},
      // The last digit more than 7 places after the point forces the exponent form.
      {0.0000012f, " .0000012"},
      {0.00000012f, " 1.2E-07"},
      {1.234567e-7f, " 1.234567E-07"},
      {1e-8f, " 1E-08"},
      {1.5e-8f, " 1.5E-08"},
      {9.999999e-8f, " 9.999999E-08"},
      {1e-10f, " 1E-10"},
      {-2.5e-9f, "-2.5E-09"},
      // Around 1E+07: 16777215 and 10000005 are exact ties and round up.
      {16777215.0f, " 1.677722E+07"},
      {16777216.0f, " 1.677722E+07"},
      {10000005.0f, " 1.000001E+07"},
      {9999999.5f, " 1E+07"},  // not a single: it is stored as 10000000
      // Exact ties between two 7-digit decimals round up, not to even.
      {1234566.5f, " 1234567"},
      {1234567.5f, " 1234568"},
      {123456.25f, " 123456.3"},
      {12345.125f, " 12345.13"},
      {0.00048828125f, " 4.882813E-04"},
      // Near ties: the single's exact binary value decides.
      {0.15f, " .15"},
      {1.0000005f, " 1"},  // 1.000000476837...
      {1.0000006f, " 1.000001"},
      {0.9999999f, " .9999999"},
      {1e-38f, " 9.999999E-39"},  // 9.99999935e-39
      // Rounding that carries into a new leading digit.
      {99999.999f, " 100000"},
      {0.1f, " .1"},
      // Limits of the single.
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {-std::numeric_limits<float>::max(), "-3.402823E+38"},
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {std::numeric_limits<float>::infinity(), " INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
      {std::numeric_limits<float>::quiet_NaN(), " NAN"},
  };
  for (const Case& c : cases) {
    char shown[40];
    std::snprintf(shown, sizeof shown, "%.9g", static_cast<double>(c.value));
    EXPECT_EQ(SingleToText(c.value), c.want) << "value " << shown;
  }
}

// The exact decimal value of `value`, rounded half up to 7 significant digits, as "DDDDDDDe±X"
// text that strtod reads. Built from the full printf expansion, which is exact for any single.
std::string ReferenceSevenDigits(float value) {
  char expansion[160];
  std::snprintf(expansion, sizeof expansion, "%.120e", std::fabs(static_cast<double>(value)));
  long digits = expansion[0] - '0';
  for (int i = 2; i < 8; ++i) digits = digits * 10 + (expansion[i] - '0');
  int exponent = std::atoi(std::strchr(expansion, 'e') + 1);
  if (expansion[8] >= '5') ++digits;
  if (digits == 10'000'000) {
    digits = 1'000'000;
    ++exponent;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%s%lde%d", value < 0 ? "-" : "", digits, exponent - 6);
  return text;
}

void ExpectSameValueAsReference(float value) {
  const std::string text = SingleToText(value);
  const std::string reference = ReferenceSevenDigits(value);
  // Distinct 7-digit decimals read back as distinct doubles, so equal doubles mean equal digits.
  EXPECT_EQ(TextToNumber(text), std::strtod(reference.c_str(), nullptr))
      << "text " << text << " reference " << reference;
}

TEST(SingleToTextTest, DigitsMatchExactHalfUpRoundingAcrossAllMagnitudes) {
  for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 40009u) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    ExpectSameValueAsReference(value);
    ExpectSameValueAsReference(-value);
  }
}

TEST(SingleToTextTest, DigitsMatchExactHalfUpRoundingOnTies) {
  // Singles m × 2^-g (m odd) whose exact expansion m × 5^g has 8 digits ending in 5, and their
  // neighbours, which must not be taken for ties.
  std::uint64_t five_to_g = 1;
  for (int g = 1; g <= 11; ++g) {
    five_to_g *= 5;
    const std::uint64_t low = (10'000'000 + five_to_g - 1) / five_to_g;
    const std::uint64_t high = std::min<std::uint64_t>(100'000'000 / five_to_g, 1u << 24);
    const std::uint64_t step = 2 * std::max<std::uint64_t>(1, (high - low) / 1000);
    for (std::uint64_t m = low | 1; m < high; m += step) {
      const float tie = std::ldexp(static_cast<float>(m), -g);
      ExpectSameValueAsReference(tie);
      ExpectSameValueAsReference(std::nextafter(tie, 0.0f));
      ExpectSameValueAsReference(std::nextafter(tie, 1e30f));
    }
  }
  for (std::uint32_t m = 10'000'005; m < 16'777'216; m += 10 * 997) {
    ExpectSameValueAsReference(static_cast<float>(m));
  }
}

TEST(SingleToTextTest, SevenDigitDecimalsBelow8388608ComeBackUnchanged) {
  // A single lies within 2^-24 of such a decimal, which is less than half a unit of its 7th
  // digit; above 8388608 that no longer holds, so those are left out.
  for (int exponent = -43; exponent <= 31; exponent += 2) {
    for (long digits = 1000000; digits < 8388608; digits += 7919) {
      char decimal[40];
      std::snprintf(decimal, sizeof decimal, "%lde%d", digits, exponent);
      const float value = std::strtof(decimal, nullptr);
      EXPECT_EQ(TextToNumber(SingleToText(value)), std::strtod(decimal, nullptr))
          << decimal << " gave " << SingleToText(value);
    }
  }
}

TEST(TextToNumberTest, Reads) {
  struct Case {
    std::string text;
    double want;
  };
  const Case cases[] = {
      {" 17", 17},
      {"2 50", 250},
      {"12-25-95", 12},
      {"633/410", 633},
      {"17#0", 17},
      {"1.5E2", 150},
      {"#0", 0},
      {"&H1F", 31},
      {"", 0},
      {"    ", 0},
      {"abc", 0},
      {".", 0},
      {"-", 0},
      // Leading blanks, and blanks before and between the parts of the number.
      {"\t\n 5", 5},
      {"\r5", 5},
      {"- 5", -5},
      {"+5", 5},
      {"1 . 5 e 1", 15},
      {"5\r\n6", 56},
      // Signs only lead the number or its exponent.
      {"5-3", 5},
      {"5+3", 5},
      {"--5", 0},
      {"1e-2", 0.01},
      {"1E+2", 100},
      {"1e--2", 1},
      {"2.5D1", 25},
      {"2.5d-1", 0.25},
      {"1e", 1},
      {"1E+", 1},
      {"1.5.3", 1.5},
      {"5.", 5},
      {".5", 0.5},
      {"-.25", -0.25},
      {"1e2.5", 100},
      {"E5", 0},
      // Type marks that fit end the number quietly.
      {"5!", 5},
      {"5.5#", 5.5},
      {"32767%", 32767},
      {"-32768%", -32768},
      {"2147483647&", 2147483647.0},
      {"-2147483648&", -2147483648.0},
      {"%5", 0},
      {"&", 0},
      {"5@", 5},
      // Correctly rounded to a double.
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      // Beyond a double's range.
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e400", -std::numeric_limits<double>::infinity()},
      {"1e-400", 0},
      {"0e99999999", 0},
      // Hexadecimal and octal: no blanks skipped after "&".
      {"&h1f", 31},
      {"&HfF", 255},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&8", 0},
      {"&H", 0},
      {"& H1F", 0},
      {"&H 1F", 0},
      {"  &H10", 16},
      {"&H1FG", 31},
      {"&H1F.5", 31},
      {"-&H1F", 0},
      {"&H7FFF", 32767},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&O177777", -1},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H80000000", -2147483648.0},
      {"&H100000000", 4294967296.0},
      {"&H10000000000000000", 18446744073709551616.0},
      {"&HFFFF%", -1},
      {"&HFFFFFFFF&", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToNumber(c.text), c.want) << ::testing::PrintToString(c.text);
  }
}

TEST(TextToNumberTest, ReadsAtMost255BytesFromTheNumbersStart) {
  const std::string leading(300, ' ');
  EXPECT_EQ(TextToNumber(leading + "17"), 17);
  EXPECT_EQ(TextToNumber("5" + std::string(253, ' ') + "7"), 57);
  EXPECT_EQ(TextToNumber("5" + std::string(254, ' ') + "7"), 5);
  EXPECT_EQ(TextToNumber(leading + "5" + std::string(254, ' ') + "7"), 5);
  EXPECT_EQ(TextToNumber(std::string(255, '9')),
            std::strtod(std::string(255, '9').c_str(), nullptr));
  EXPECT_EQ(TextToNumber("1" + std::string(300, '0')), 1e254);
}

TEST(TextToNumberTest, TypeMarkThatDoesNotFitStopsWithTypeMismatch) {
  struct Case {
    std::string text;
    CallSite site;
  };
  const Case cases[] = {
      {"5.5%", kSiteTextToNumberIntegerMark},
      {"5.%", kSiteTextToNumberIntegerMark},
      {"1E2%", kSiteTextToNumberIntegerMark},
      {"1E%", kSiteTextToNumberIntegerMark},
      {"32768%", kSiteTextToNumberIntegerMark},
      {"-32769%", kSiteTextToNumberIntegerMark},
      {"5.5 %", kSiteTextToNumberIntegerMark},
      {"&H10000%", kSiteTextToNumberIntegerMark},
      {"5.5&", kSiteTextToNumberLongMark},
      {"1D3&", kSiteTextToNumberLongMark},
      {"2147483648&", kSiteTextToNumberLongMark},
      {"-2147483649&", kSiteTextToNumberLongMark},
      {"5.5" + std::string(251, ' ') + "%", kSiteTextToNumberIntegerMark},
  };
  ndr::testing::ScopedFatalThrows fatal_throws;
  for (const Case& c : cases) {
    try {
      TextToNumber(c.text);
      ADD_FAILURE() << "no stop for " << ::testing::PrintToString(c.text);
    } catch (const ndr::testing::FatalError& error) {
      EXPECT_EQ(error.code, ErrorCode::kTypeMismatch) << c.text;
      EXPECT_EQ(error.site.segment, c.site.segment) << c.text;
      EXPECT_EQ(error.site.offset, c.site.offset) << c.text;
    }
  }
  // Past the 255th byte a mark is no longer read.
  EXPECT_EQ(TextToNumber("5.5" + std::string(252, ' ') + "%"), 5.5);
}

}  // namespace
}  // namespace ndr

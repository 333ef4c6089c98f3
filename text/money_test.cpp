// Money texts: amounts cut to whole cents, and the number/amount column.
#include "text/money.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "testing/fatal_capture.h"

namespace ndr {
namespace {

// Nine significant digits tell any two singles apart, so a failure message shows the exact input
// rather than a rounded one.
std::string Shown(float value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

TEST(FormatMoneyTest, CutsToWholeCents) {
  struct Case {
    float amount;
    std::string want;
  };
  // With no point in the text, ".00" is appended even after an exponent: 10000000 gives " 1E+07",
  // then "$1E+07.00". Below a dollar the leading "0" is dropped ("$.05"), but zero itself shows
  // "$0.00".
  const Case cases[] = {
      {0.0f, "$0.00"},
      {5.0f, "$5.00"},
      {12.5f, "$12.50"},
      {-3.456f, "-$3.45"},
      {99.999f, "$99.99"},
      {2.675f, "$2.67"},
      {0.05f, "$.05"},
      {0.5f, "$.50"},
      {-0.004f, "-$0.00"},
      {99999.99f, "$99999.99"},
      {123456.78f, "$123456.80"},
      {1234567.0f, "$1234567.00"},
      {10000000.0f, "$1E+07.00"},
      {12345678.0f, "$1.234568E+07"},
      {654321.25f, "$654321.30"},
      {1234567.89f, "$1234568.00"},
      {-0.0f, "$0.00"},
      {0.001f, "$0.00"},
      // Single precision decides at a cent boundary: 0.01f lies below a cent, yet its hundredfold
      // rounds to 1 as a single; 1.06f's hundredfold stays below 106.
      {0.01f, "$.01"},
      {0.29f, "$.29"},
      {1.06f, "$1.05"},
      {4.49f, "$4.48"},
      {16.46f, "$16.45"},
      {-2.11f, "-$2.10"},
      {167772.16f, "$167772.20"},
      {999999.95f, "$999999.90"},
      {16777216.0f, "$1.677722E+07"},
      // Too large for its cents to fit a single: whole dollars as they are.
      {std::numeric_limits<float>::max(), "$3.402823E+38"},
      {-1e37f, "-$1E+37.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMoney(c.amount), c.want) << Shown(c.amount);
}

TEST(FormatMoneyColumnTest, NumberSlashAmountInTwelveBytes) {
  struct Case {
    float number;
    float amount;
    std::string want;
  };
  // Only the last 8 bytes of the money text are kept: for 123456.78 the text "$123456.80" has 10
  // bytes and loses "$1", leaving "23456.80".
  const Case cases[] = {
      {1, 5, "  1/   $5.00"},          {12, 12.5f, " 12/  $12.50"},
      {123, 1234.5f, "123/$1234.50"},  {-5, -3.456f, " -5/  -$3.45"},
      {1.5f, 2, "1.5/   $2.00"},       {7, 0.05f, "  7/    $.05"},
      {3, 123456.78f, "  3/23456.80"}, {999, 0, "999/   $0.00"},
      {-99, -0.004f, "-99/  -$0.00"},  {.5f, 12345678.0f, " .5/4568E+07"},
  };
  for (const Case& c : cases) {
    const std::string column = FormatMoneyColumn(c.number, c.amount);
    EXPECT_EQ(column, c.want) << Shown(c.number) << ' ' << Shown(c.amount);
    // Every case, cut or padded, must come out 12 bytes wide.
    EXPECT_EQ(column.size(), 12u);
  }
}

TEST(FormatMoneyColumnTest, NumberLongerThanThreeBytesStops) {
  // Each text is over 3 bytes once the sign blank is dropped: "1000", "-100", "1.25", ".125",
  // "1E+07". That 999 fits shows the blank is not counted.
  const float numbers[] = {1000, -100, 1.25f, 0.125f, 1e7f};
  // While this guard lives, a stop arrives as a FatalError, which the loop catches to check its
  // code and site.
  ndr::testing::ScopedFatalThrows fatal_throws;
  for (const float number : numbers) {
    try {
      FormatMoneyColumn(number, 1);
      ADD_FAILURE() << "no stop for " << Shown(number);
    } catch (const ndr::testing::FatalError& error) {
      EXPECT_EQ(error.code, ErrorCode::kIllegalFunctionCall);
      EXPECT_EQ(error.site.offset, kSiteFormatMoneyColumnNumber.offset);
    }
  }
}

}  // namespace
}  // namespace ndr

// Dates: numbers placed onto a date text, and day numbers.
#include "text/dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/fatal_capture.h"

namespace ndr {
namespace {

TEST(FormatDateTest, WritesEachNumberOntoItsSlot) {
  struct Case {
    DateFields date;
    std::string want;
  };
  const Case cases[] = {
      {{1, 5, 95}, "01-05-95"},
      {{12, 25, 0}, "12-25-00"},
      {{-1, 3, 5}, "-1-03-05"},
      {{12, 31, 1995}, "12-31995"},
      {{0, 0, 0}, "00-00-00"},
      {{99, 99, 99}, "99-99-99"},
      {{-9, -9, -9}, "-9--9--9"},
      // Longer numbers reach leftwards over the separator and the slot before.
      {{1, 123, 0}, "01123-00"},
      {{1, -9999, 0}, "-9999-00"},
      {{1, 32767, 0}, "32767-00"},
      {{0, 0, 32767}, "00-32767"},
      {{0, 0, -32768}, "00-32768"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDate(c.date), c.want)
        << c.date.month << ' ' << c.date.day << ' ' << c.date.year;
  }
}

TEST(FormatDateTest, NumberReachingPastTheStartStops) {
  struct Case {
    DateFields date;
    CallSite site;
  };
  const Case cases[] = {
      {{100, 1, 1}, kSiteFormatDateMonth},    {{-10, 1, 1}, kSiteFormatDateMonth},
      {{-32768, 1, 1}, kSiteFormatDateMonth}, {{1, -10000, 1}, kSiteFormatDateDay},
      {{1, -32768, 1}, kSiteFormatDateDay},
  };
  ndr::testing::ScopedFatalThrows fatal_throws;
  for (const Case& c : cases) {
    try {
      FormatDate(c.date);
      ADD_FAILURE() << "no stop for " << c.date.month << ' ' << c.date.day;
    } catch (const ndr::testing::FatalError& error) {
      EXPECT_EQ(error.code, ErrorCode::kIllegalFunctionCall);
      EXPECT_EQ(error.site.offset, c.site.offset) << c.date.month << ' ' << c.date.day;
    }
  }
}

TEST(DayNumberTest, Examples) {
  struct Case {
    std::string text;
    float want;
  };
  const Case cases[] = {
      {"01-01-00", 1},
      {"12-31-00", 366},
      {"01-01-01", 367},
      {"01-01-96", 35065},
      {"02-29-96", 35124},
      {"03-01-96", 35125},
      {"12-31-99", 36525},
      {"02-28-00", 59},
      {"03-01-00", 61},
      {"07-04-76", 27945},
      // Texts out of the layout still give a number.
      {"12-25-95 ", 2186},  // the year is read from "5 "
      {"13-01-95", 35034},  // all eleven month lengths
      {"00-15-95", 34714},  // none
      {"1-5-95", 34690},    // the day is read from "-9"
      {"12", 4718},         // no day; month 12 and year 12 from the same two bytes
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DayNumber(c.text), c.want) << '"' << c.text << '"';
}

TEST(DayNumberTest, EveryDayOfTheCenturyFollowsTheDayBefore) {
  constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  float expected = 1;
  for (int year = 0; year <= 99; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int days = kMonthDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
      for (int day = 1; day <= days; ++day) {
        char text[24];
        std::snprintf(text, sizeof text, "%02d-%02d-%02d", month, day, year);
        ASSERT_EQ(DayNumber(text), expected) << text;
        expected += 1;
      }
    }
  }
}

}  // namespace
}  // namespace ndr

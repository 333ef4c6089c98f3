// Dates. DayNumber works in singles, one rounding per operation.
#include "text/dates.h"

#include <cmath>
#include <cstddef>

#include "platform/error_code.h"
#include "text/clean_field.h"
#include "text/number_text.h"

namespace ndr {
namespace {

// Writes the number's text so that its last byte lands on the 1-based `slot_end`.
void PlaceNumber(std::string& date_text, std::int16_t value, std::size_t slot_end, CallSite site) {
  const std::string digits = CleanField(IntToText(value));
  if (digits.size() > slot_end) Fatal(ErrorCode::kIllegalFunctionCall, site);
  date_text.replace(slot_end - digits.size(), digits.size(), digits);
}

float ReadSingle(std::string_view text) { return static_cast<float>(TextToNumber(text)); }

struct MonthStep {
  float threshold;
  float days;
};

// Lengths of January..November, added while more months than the threshold lie before.
// clang-format off
constexpr MonthStep kMonthSteps[] = {
    // months before greater than   days added
    {10.0f,                        30.0f},
    { 9.0f,                        31.0f},
    { 8.0f,                        30.0f},
    { 7.0f,                        31.0f},
    { 6.0f,                        31.0f},
    { 5.0f,                        30.0f},
    { 4.0f,                        31.0f},
    { 3.0f,                        30.0f},
    { 2.0f,                        31.0f},
    { 1.0f,                        28.0f},
    { 0.0f,                        31.0f},
};
// clang-format on

}  // namespace

std::string FormatDate(const DateFields& date) {
  std::string date_text = "00-00-00";
  PlaceNumber(date_text, date.month, 2, kSiteFormatDateMonth);
  PlaceNumber(date_text, date.day, 5, kSiteFormatDateDay);
  // A year text is at most 6 bytes, so its slot never overflows.
  PlaceNumber(date_text, date.year, 8, kSiteFormatDateYear);
  return date_text;
}

float DayNumber(std::string_view date_text) {
  const std::string_view day_digits =
      date_text.size() < 4 ? std::string_view() : date_text.substr(3, 2);
  const std::string_view year_digits =
      date_text.size() < 2 ? date_text : date_text.substr(date_text.size() - 2);

  float day = ReadSingle(day_digits);
  const float month = ReadSingle(date_text);
  const float months_before = month - 1.0f;
  for (const MonthStep& step : kMonthSteps) {
    if (months_before > step.threshold) day = day + step.days;
  }

  const float year_in_century = ReadSingle(year_digits);
  const float year = year_in_century + 1900.0f;
  const float quarter = year / 4.0f;
  if (months_before > 1.0f && quarter == std::floor(quarter)) day = day + 1.0f;

  // Separate statements keep each product and sum rounded to a single.
  const float years_since = year - 1900.0f;
  const float days_of_years = years_since * 365.0f;
  day = days_of_years + day;
  const float leap_span = year - 1897.0f;
  const float leap_days = std::floor(leap_span / 4.0f);
  day = leap_days + day;
  return day;
}

}  // namespace ndr

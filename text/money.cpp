// Money text. Single precision throughout, each step rounded to a single.
#include "text/money.h"

#include <cmath>
#include <cstddef>

#include "platform/error_code.h"
#include "text/clean_field.h"
#include "text/number_text.h"

namespace ndr {

std::string FormatMoney(const float& amount) {
  float dollars = std::fabs(amount);
  const float cents = dollars * 100.0f;
  // Amounts so large that their cents overflow a single are whole dollars already; cutting the
  // cents would only turn them into an infinity.
  if (!std::isinf(cents)) dollars = std::floor(cents) / 100.0f;

  std::string digits = CleanField(SingleToText(dollars));
  const std::size_t point = digits.find('.');
  if (point == std::string::npos) {
    digits += ".00";
  } else if (point + 2 == digits.size()) {
    digits += '0';
  }
  // Kept: the sign comes from the amount itself, so a fraction of a cent below 0 shows "-$0.00".
  return (amount >= 0.0f ? "$" : "-$") + digits;
}

std::string FormatMoneyColumn(const float& number, const float& amount) {
  constexpr std::size_t kNumberWidth = 3;
  constexpr std::size_t kMoneyWidth = 8;

  const std::string number_text = CleanField(SingleToText(number));
  if (number_text.size() > kNumberWidth) {
    Fatal(ErrorCode::kIllegalFunctionCall, kSiteFormatMoneyColumnNumber);
  }
  std::string column(kNumberWidth - number_text.size(), ' ');
  column += number_text;
  column += '/';

  const std::string money = std::string(kMoneyWidth, ' ') + FormatMoney(amount);
  column.append(money, money.size() - kMoneyWidth, kMoneyWidth);
  return column;
}

}  // namespace ndr

// Number text: integers and singles to text, text to numbers.
#include "text/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

#include "platform/error_code.h"

namespace ndr {
namespace {

constexpr int kSignificantDigits = 7;
constexpr std::uint32_t kLowestSevenDigits = 1'000'000;
constexpr std::uint32_t kBeyondSevenDigits = 10'000'000;

// Reading never looks further than this many bytes from where the number starts.
constexpr std::size_t kMaxNumberBytes = 255;
// Keeps the exponent accumulator bounded; any exponent this large already overflows a double.
constexpr int kExponentCap = 99'999;

// A positive single rounded to 7 significant digits: digits × 10^(first_power - 6).
struct SevenDigits {
  std::uint32_t digits;  // 1000000..9999999
  int first_power;       // power of ten of the leading digit
};

// Correctly rounded conversion breaks exact ties to even; those ties must round up instead. A
// single M × 2^p (M odd) lies exactly halfway between two 7-digit decimals only when its exact
// decimal expansion has 8 significant digits ending in 5, which needs p = 0 or -11 <= p < 0.
bool RoundExactTieUp(float magnitude, SevenDigits& rounded) {
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t biased_exponent = bits >> 23;
  std::uint32_t mantissa = bits & 0x7FFFFFu;
  int power_of_two = -149;
  if (biased_exponent != 0) {
    mantissa |= 0x800000u;
    power_of_two = static_cast<int>(biased_exponent) - 150;
  }
  const int trailing_zeros = std::countr_zero(mantissa);
  mantissa >>= trailing_zeros;
  power_of_two += trailing_zeros;
  if (power_of_two > 0 || power_of_two < -11) return false;

  // M × 2^-g = (M × 5^g) × 10^-g, an exact decimal.
  std::uint64_t exact = mantissa;
  for (int i = 0; i < -power_of_two; ++i) exact *= 5;
  if (exact < kBeyondSevenDigits || exact >= 10ull * kBeyondSevenDigits || exact % 10 != 5) {
    return false;
  }
  rounded.digits = static_cast<std::uint32_t>((exact + 5) / 10);
  rounded.first_power = power_of_two + kSignificantDigits;
  if (rounded.digits == kBeyondSevenDigits) {
    rounded.digits = kLowestSevenDigits;
    ++rounded.first_power;
  }
  return true;
}

SevenDigits RoundToSevenDigits(float magnitude) {
  SevenDigits rounded{};
  if (RoundExactTieUp(magnitude, rounded)) return rounded;

  // Everything else is no tie, so the correctly rounded scientific text is the half-up rounding.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::scientific, kSignificantDigits - 1);
  // Layout: d.dddddde±XX
  std::uint32_t digits = static_cast<std::uint32_t>(buffer[0] - '0');
  for (int i = 2; i < 2 + kSignificantDigits - 1; ++i) {
    digits = digits * 10 + static_cast<std::uint32_t>(buffer[i] - '0');
  }
  const char* exponent_text = buffer + 2 + kSignificantDigits - 1 + 1;
  const bool exponent_negative = *exponent_text == '-';
  int exponent = 0;
  for (const char* p = exponent_text + 1; p < result.ptr; ++p)
    exponent = exponent * 10 + (*p - '0');
  rounded.digits = digits;
  rounded.first_power = exponent_negative ? -exponent : exponent;
  return rounded;
}

void AppendExponent(std::string& text, int exponent) {
  text += exponent < 0 ? '-' : '+';
  const int size = std::abs(exponent);
  if (size >= 100) text += static_cast<char>('0' + size / 100);
  text += static_cast<char>('0' + size / 10 % 10);
  text += static_cast<char>('0' + size % 10);
}

bool IsNumberBlank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

bool IsDecimalDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The value of `byte` as a digit of `radix` (8 or 16), or -1.
int RadixDigit(char byte, int radix) {
  int value = -1;
  if (byte >= '0' && byte <= '9') {
    value = byte - '0';
  } else if (byte >= 'A' && byte <= 'F') {
    value = byte - 'A' + 10;
  } else if (byte >= 'a' && byte <= 'f') {
    value = byte - 'a' + 10;
  }
  return value < radix ? value : -1;
}

// What the number was read from, for the line of a type-mark stop; `what` empty: nothing to say.
struct NumberSource {
  std::string_view what;
  std::string_view text;
};

[[noreturn]] void FailTypeMark(const NumberSource& source, CallSite site) {
  if (source.what.empty()) Fatal(ErrorCode::kTypeMismatch, site);
  Fatal(Failure(ErrorCode::kTypeMismatch, "read " + std::string(source.what),
                "\"" + std::string(source.text) + "\"",
                "a number marked % or & does not fit that type"),
        site);
}

void CheckTypeMark(char mark, double value, bool has_point_or_exponent,
                   const NumberSource& source) {
  if (mark == '%') {
    if (has_point_or_exponent || value < -32768.0 || value > 32767.0) {
      FailTypeMark(source, kSiteTextToNumberIntegerMark);
    }
  } else if (mark == '&') {
    if (has_point_or_exponent || value < -2147483648.0 || value > 2147483647.0) {
      FailTypeMark(source, kSiteTextToNumberLongMark);
    }
  }
}

// `window` begins at the "&".
double ReadRadixNumber(std::string_view window, const NumberSource& source) {
  std::size_t at = 1;
  int radix = 8;
  if (at < window.size() && (window[at] == 'H' || window[at] == 'h')) {
    radix = 16;
    ++at;
  } else if (at < window.size() && (window[at] == 'O' || window[at] == 'o')) {
    ++at;
  }

  std::uint64_t exact = 0;
  double wide = 0;
  bool is_wide = false;
  for (; at < window.size(); ++at) {
    const int digit = RadixDigit(window[at], radix);
    if (digit < 0) break;
    if (!is_wide && (exact >> 59) != 0) {
      is_wide = true;
      wide = static_cast<double>(exact);
    }
    if (is_wide) {
      wide = wide * radix + digit;
    } else {
      exact = exact * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    }
  }

  double value = 0;
  if (is_wide) {
    value = wide;
  } else if (exact <= 0xFFFFu) {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(exact));
  } else if (exact <= 0xFFFFFFFFu) {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(exact));
  } else {
    value = static_cast<double>(exact);
  }
  if (at < window.size()) CheckTypeMark(window[at], value, false, source);
  return value;
}

double ReadDecimalNumber(std::string_view window, const NumberSource& source) {
  // The mantissa as typed (digits and at most one point), then "e" and the exponent.
  char number[kMaxNumberBytes + 16];
  std::size_t length = 0;
  bool negative = false;
  bool started = false;
  bool seen_digit = false;
  bool seen_point = false;
  bool seen_exponent = false;

  std::size_t at = 0;
  for (; at < window.size(); ++at) {
    const char byte = window[at];
    if (IsNumberBlank(byte)) continue;
    if (!started && (byte == '+' || byte == '-')) {
      negative = byte == '-';
      started = true;
    } else if (IsDecimalDigit(byte)) {
      number[length++] = byte;
      started = seen_digit = true;
    } else if (byte == '.' && !seen_point) {
      number[length++] = byte;
      started = seen_point = true;
    } else {
      break;
    }
  }
  if (!started) return 0;

  int exponent = 0;
  bool exponent_negative = false;
  if (at < window.size() &&
      (window[at] == 'E' || window[at] == 'e' || window[at] == 'D' || window[at] == 'd')) {
    seen_exponent = true;
    bool exponent_started = false;
    for (++at; at < window.size(); ++at) {
      const char byte = window[at];
      if (IsNumberBlank(byte)) continue;
      if (!exponent_started && (byte == '+' || byte == '-')) {
        exponent_negative = byte == '-';
        exponent_started = true;
      } else if (IsDecimalDigit(byte)) {
        exponent = std::min(exponent * 10 + (byte - '0'), kExponentCap);
        exponent_started = true;
      } else {
        break;
      }
    }
  }

  double value = 0;
  if (seen_digit) {
    number[length++] = 'e';
    if (exponent_negative) number[length++] = '-';
    const auto exponent_end = std::to_chars(number + length, number + sizeof number, exponent);
    length = static_cast<std::size_t>(exponent_end.ptr - number);
    const auto parsed = std::from_chars(number, number + length, value);
    if (parsed.ec == std::errc::result_out_of_range) {
      // With at most 255 mantissa bytes only a positive exponent can overflow.
      value = exponent_negative ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (negative) value = -value;
  }
  if (at < window.size()) CheckTypeMark(window[at], value, seen_point || seen_exponent, source);
  return value;
}

}  // namespace

std::string IntToText(std::int16_t value) {
  char buffer[8];
  buffer[0] = ' ';
  int magnitude = value;
  if (magnitude < 0) {
    buffer[0] = '-';
    magnitude = -magnitude;
  }
  const auto result = std::to_chars(buffer + 1, buffer + sizeof buffer, magnitude);
  return std::string(buffer, result.ptr);
}

std::string SingleToText(float value) {
  if (value == 0.0f) return " 0";
  if (std::isnan(value)) return " NAN";
  const bool negative = std::signbit(value);
  if (std::isinf(value)) return negative ? "-INF" : " INF";
  // At most 15 bytes, so the text never leaves its inline buffer.
  std::string text(1, negative ? '-' : ' ');

  const SevenDigits rounded = RoundToSevenDigits(std::fabs(value));
  char digits[kSignificantDigits];
  std::uint32_t rest = rounded.digits;
  for (int i = kSignificantDigits - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  int count = kSignificantDigits;
  while (digits[count - 1] == '0') --count;
  // The value is D × 10^last_power with D the `count` digits; `whole` digits precede the point.
  const int last_power = rounded.first_power - (count - 1);
  const int whole = count + last_power;

  if (last_power < -7 || last_power > 7 || whole > 7) {
    text += digits[0];
    if (count > 1) {
      text += '.';
      text.append(digits + 1, static_cast<std::size_t>(count - 1));
    }
    text += 'E';
    AppendExponent(text, whole - 1);
  } else if (whole <= 0) {
    text += '.';
    text.append(static_cast<std::size_t>(-whole), '0');
    text.append(digits, static_cast<std::size_t>(count));
  } else if (count <= whole) {
    text.append(digits, static_cast<std::size_t>(count));
    text.append(static_cast<std::size_t>(whole - count), '0');
  } else {
    text.append(digits, static_cast<std::size_t>(whole));
    text += '.';
    text.append(digits + whole, static_cast<std::size_t>(count - whole));
  }
  return text;
}

double TextToNumber(std::string_view text) { return TextToNumber(text, {}, {}); }

double TextToNumber(std::string_view text, std::string_view what, std::string_view whole_text) {
  const NumberSource source{what, whole_text};
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
    ++start;
  }
  const std::string_view window = text.substr(start, kMaxNumberBytes);
  if (!window.empty() && window.front() == '&') return ReadRadixNumber(window, source);
  return ReadDecimalNumber(window, source);
}

}  // namespace ndr

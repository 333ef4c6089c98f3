// ParseAddress and FormatAddress: node addresses between text and numbers.
#include "text/address.h"

#include <cstddef>

#include "platform/byte_text.h"
#include "text/clean_field.h"
#include "text/number_text.h"

namespace ndr {
namespace {

bool IsNotAvailable(std::string_view text) {
  if (text.size() != 3) return false;
  return AsciiUpper(text[0]) == 'N' && text[1] == '/' && AsciiUpper(text[2]) == 'A';
}

// 1-based position of the first `byte`, 0 when absent.
std::size_t Position(std::string_view text, char byte) {
  const std::size_t found = text.find(byte);
  return found == std::string_view::npos ? 0 : found + 1;
}

// The number read from 1-based `position` to the end; past the end reads as 0. A type-mark stop
// quotes `given`, the address as the caller gave it.
float NumberFrom(std::string_view text, std::size_t position, std::string_view given) {
  const std::string_view rest =
      position > text.size() ? std::string_view() : text.substr(position - 1);
  return static_cast<float>(TextToNumber(rest, "the address", given));
}

}  // namespace

void ParseAddress(std::string_view text, float current_zone, float current_net, float& zone,
                  float& net, float& node, float& point) {
  std::string address = CleanField(text);
  if (address.empty() || IsNotAvailable(address)) {
    zone = 0;
    net = 0;
    node = -1;
    point = 0;
    return;
  }
  zone = current_zone;
  net = current_net;
  point = 0;

  const std::size_t colon = Position(address, ':');
  const std::size_t slash = Position(address, '/');
  std::size_t dot = Position(address, '.');
  if (dot == 0) {
    dot = address.size() + 1;
    address += ".0";
  }
  // "#" ends the node's number where "." would have been read as its decimal point.
  address[dot - 1] = '#';

  if (colon > 0) {
    zone = NumberFrom(address, 1, text);
    net = NumberFrom(address, colon + 1, text);
    node = NumberFrom(address, slash > 0 ? slash + 1 : 1, text);
    point = NumberFrom(address, dot + 1, text);
  } else if (slash > 0) {
    net = NumberFrom(address, 1, text);
    node = NumberFrom(address, slash + 1, text);
    point = NumberFrom(address, dot + 1, text);
  } else if (dot > 1) {
    node = NumberFrom(address, 1, text);
    point = NumberFrom(address, dot + 1, text);
  } else {
    point = NumberFrom(address, 2, text);
  }
}

std::string FormatAddress(const NodeAddress& address) {
  if (address.node == -1) return std::string();
  std::string text = CleanField(IntToText(address.zone));
  text += ':';
  text += CleanField(IntToText(address.net));
  text += '/';
  text += CleanField(IntToText(address.node));
  text += '.';
  text += CleanField(IntToText(address.point));
  return text;
}

}  // namespace ndr

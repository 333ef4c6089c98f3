// Node address text: reading the full and short forms, and writing an address back.
#include "text/address.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fatal_capture.h"

namespace ndr {
namespace {

// Parse passes these as the current zone and net, so every case without a zone expects 2 and every
// case without a net expects 250.
constexpr float kCurrentZone = 2;
constexpr float kCurrentNet = 250;
// Marks a variable that ParseAddress must leave alone (or must overwrite).
constexpr float kUntouched = 99;

// Each field starts at kUntouched so a case can show that ParseAddress left it unwritten; ".5"
// expects its node still at 99.
struct Parsed {
  float zone = kUntouched;
  float net = kUntouched;
  float node = kUntouched;
  float point = kUntouched;
};

Parsed Parse(const std::string& text) {
  Parsed parsed;
  ParseAddress(text, kCurrentZone, kCurrentNet, parsed.zone, parsed.net, parsed.node, parsed.point);
  return parsed;
}

TEST(ParseAddressTest, ReadsFullAndShortForms) {
  struct Case {
    std::string text;
    float zone, net, node, point;
  };
  // Worked case "3:633": with no "." the text becomes "3:633#0", so zone reads 3 from the start,
  // net reads 633 after the colon, node reads 3 from the start again, and point reads 0 after "#".
  const Case cases[] = {
      {"2:250/17", 2, 250, 17, 0},
      {"2:250/17.5", 2, 250, 17, 5},
      {"3:633/410.3", 3, 633, 410, 3},
      {"633/410", 2, 633, 410, 0},
      {"633/410.7", 2, 633, 410, 7},
      {"17", 2, 250, 17, 0},
      {"17.5", 2, 250, 17, 5},
      {".5", 2, 250, kUntouched, 5},
      {"N/A", 0, 0, -1, 0},
      {"n/a", 0, 0, -1, 0},
      {"N/a", 0, 0, -1, 0},
      {"  n/A ", 0, 0, -1, 0},
      {"", 0, 0, -1, 0},
      {"     ", 0, 0, -1, 0},
      // A zone without "/" reads its node from the start of the text.
      {"3:633", 3, 633, 3, 0},
      {"3:633/", 3, 633, 0, 0},
      {"  3 : 633 / 410", 3, 633, 410, 0},
      // The first "." separates the point; the rest reads as one number.
      {"17.5.3", 2, 250, 17, 5.3f},
      {"2:250/17.", 2, 250, 17, 0},
      {"N/AX", 2, 0, 0, 0},
      {"hello", 2, 250, 0, 0},
      {"-1:-2/-3.4", -1, -2, -3, 4},
      {"1:2/3.4E1", 1, 2, 3, 40},
      {"NA", 2, 250, 0, 0},
  };
  for (const Case& c : cases) {
    const Parsed got = Parse(c.text);
    EXPECT_EQ(got.zone, c.zone) << "zone of \"" << c.text << '"';
    EXPECT_EQ(got.net, c.net) << "net of \"" << c.text << '"';
    EXPECT_EQ(got.node, c.node) << "node of \"" << c.text << '"';
    EXPECT_EQ(got.point, c.point) << "point of \"" << c.text << '"';
  }
}

TEST(ParseAddressTest, DefaultsComeFromTheCurrentZoneAndNet) {
  float zone = 1;
  float net = 1;
  float node = 1;
  float point = 1;
  // The starting values of 1 show that zone and net are overwritten from the current ones, not
  // kept.
  ParseAddress("17", 4, 920, zone, net, node, point);
  EXPECT_EQ(zone, 4);
  EXPECT_EQ(net, 920);
  // A slash form reads its net from the text's start, so "/5" gives net 0, not the current 920.
  ParseAddress("/5", 4, 920, zone, net, node, point);
  EXPECT_EQ(zone, 4);
  EXPECT_EQ(net, 0);
  EXPECT_EQ(node, 5);
}

TEST(ParseAddressTest, NumbersAreStoredAsSingles) {
  // 16777217 has no exact single, so it rounds to 16777216; the first "." becomes "#", giving
  // "16777217:0#1/3", where net reads 0 and point reads "1/3" as 1.
  const Parsed got = Parse("16777217:0.1/3");
  EXPECT_EQ(got.zone, 16777216.0f);
  EXPECT_EQ(got.net, 0);  // the "." of the net is the point separator
  EXPECT_EQ(got.point, 1);
  EXPECT_EQ(Parse("2:250/17.0.1").point, 0.1f);
}

TEST(ParseAddressTest, FractionalPointWithIntegerMarkStops) {
  ndr::testing::ScopedFatalThrows fatal_throws;
  try {
    // "1.5.5%" becomes "1#5.5%", so the point text "5.5%" is a fraction carrying an integer mark,
    // and TextToNumber stops with a type mismatch.
    Parse("1.5.5%");
    ADD_FAILURE() << "no stop";
  } catch (const ndr::testing::FatalError& error) {
    EXPECT_EQ(error.code, ErrorCode::kTypeMismatch);
  }
}

TEST(FormatAddressTest, JoinsTheFourNumbers) {
  struct Case {
    NodeAddress address;
    std::string want;
  };
  // A node of -1 gives the empty text whatever the other three numbers are.
  const Case cases[] = {
      {{2, 250, 17, 0}, "2:250/17.0"},
      {{2, 250, 17, 5}, "2:250/17.5"},
      {{2, 250, -1, 0}, ""},
      {{-1, 0, 0, 0}, "-1:0/0.0"},
      {{7, 7, -1, 7}, ""},
      {{32767, -32768, -2, 32767}, "32767:-32768/-2.32767"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatAddress(c.address), c.want) << c.address.zone << ' ' << c.address.net << ' '
                                                << c.address.node << ' ' << c.address.point;
  }
}

TEST(FormatAddressTest, ParsingTheTextGivesTheAddressBack) {
  const NodeAddress addresses[] = {
      {2, 250, 17, 0}, {1, 1, 0, 0}, {3, 633, 410, 3}, {9, 9, -1, 9}, {32767, 32767, 32767, 32767},
  };
  for (const NodeAddress& address : addresses) {
    const Parsed got = Parse(FormatAddress(address));
    // An address with node -1 formats as the empty text, which parses back as 0, 0, -1, 0, so
    // zone, net and point are compared against 0 for it.
    const bool none = address.node == -1;
    EXPECT_EQ(got.zone, none ? 0 : address.zone);
    EXPECT_EQ(got.net, none ? 0 : address.net);
    EXPECT_EQ(got.node, address.node);
    EXPECT_EQ(got.point, none ? 0 : address.point);
  }
}

}  // namespace
}  // namespace ndr

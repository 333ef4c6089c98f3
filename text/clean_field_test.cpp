// Field text cleaning: trimming blanks and filler runs.
#include "text/clean_field.h"

#include <gtest/gtest.h>

#include <string>

namespace ndr {
namespace {

std::string Bytes(std::size_t count, char byte) { return std::string(count, byte); }

TEST(CleanFieldTest, TrimsSpacesAndEmptiesFillerRuns) {
  struct Case {
    std::string field;
    std::string want;
  };
  const Case cases[] = {
      {"", ""},
      {"      ", ""},
      {"  ABC  ", "ABC"},
      {"Daly City  CA   ", "Daly City  CA"},
      {"\tX", "\tX"},
      {"X\t", "X\t"},
      {" \x01 ", "\x01"},
      // Never-written fields: zero bytes, possibly with fill spaces around them.
      {Bytes(4, '\0'), ""},
      {Bytes(30, '\0'), ""},
      {Bytes(10, '\0') + Bytes(20, ' '), ""},
      {"  " + Bytes(5, '\0') + "  ", ""},
      {Bytes(1, '\0'), Bytes(1, '\0')},
      {Bytes(2, '\0'), Bytes(2, '\0')},
      {Bytes(3, '\0'), Bytes(3, '\0')},
      {" " + Bytes(3, '\0') + " ", Bytes(3, '\0')},
      {Bytes(3, '\xFF'), Bytes(3, '\xFF')},
      // Any control or non-ASCII filler byte counts; printable ones do not.
      {Bytes(4, '\xFF'), ""},
      {Bytes(6, '\xB0'), ""},
      {Bytes(4, '\x7F'), ""},
      {Bytes(4, '\x1A'), ""},
      {Bytes(4, '\x1F'), ""},
      {Bytes(4, '\x80'), ""},
      {Bytes(4, '~'), Bytes(4, '~')},
      {Bytes(5, '-'), Bytes(5, '-')},
      {Bytes(4, '!'), Bytes(4, '!')},
      // Mixed bytes stay, whatever they are.
      {std::string("\0\0A\0", 4), std::string("\0\0A\0", 4)},
      {std::string("\0\0\0\0\x01", 5), std::string("\0\0\0\0\x01", 5)},
      {"\xFF\xFF\xFF\xFE", "\xFF\xFF\xFF\xFE"},
      {"\xE9t\xE9", "\xE9t\xE9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanField(c.field), c.want) << "field bytes: " << ::testing::PrintToString(c.field);
    // The view form gives the same bytes, and lies inside the field it was given, empty or not.
    const std::string_view view = CleanFieldView(c.field);
    EXPECT_EQ(view, c.want) << "field bytes: " << ::testing::PrintToString(c.field);
    EXPECT_TRUE(view.data() >= c.field.data() &&
                view.data() + view.size() <= c.field.data() + c.field.size())
        << "field bytes: " << ::testing::PrintToString(c.field);
  }
}

TEST(CleanFieldTest, CleaningTwiceChangesNothing) {
  const std::string fields[] = {
      "",
      "   ",
      "  A B  ",
      Bytes(4, '\0'),
      Bytes(3, '\0'),
      "\t \t",
      " \xFF\xFF\xFF\xFF ",
      std::string(" \0\0\0 x", 6),
      std::string(" \0\0\0\0 ", 6),
      "~~~~  ",
      "\x01\x01 \x01\x01",
  };
  for (const std::string& field : fields) {
    const std::string once = CleanField(field);
    EXPECT_EQ(CleanField(once), once) << ::testing::PrintToString(field);
  }
}

// The in-place cleaning reads a whole window at once: it must give the view CleanFieldView gives,
// whatever the width and whatever lies beyond the field in the window.
TEST(CleanFieldTest, InPlaceGivesTheSameViewAtEveryWidth) {
  const std::string samples[] = {
      "",
      " ",
      "A",
      "  A  ",
      "Daly City  CA",
      "\tX \t",
      "\xFF\xFF\xFF\xFF",
      std::string(4, '\0'),
      std::string(3, '\0'),
      "~~~~",
      "\x01\x01 \x01\x01",
      "12345678901234567890123456789012",
  };
  const std::string beyonds[] = {std::string(32, ' '), std::string(32, 'Z'), std::string(32, '\0')};
  for (std::size_t width = 0; width <= kInPlaceFieldReadBytes; ++width) {
    for (const std::string& sample : samples) {
      for (const std::size_t lead : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        for (const std::string& beyond : beyonds) {
          // The field: `lead` blanks, the sample, blanks to its width; then what follows it.
          std::string field = std::string(lead, ' ') + sample;
          field.resize(width, ' ');
          const std::string window = field + beyond;
          const std::string_view want = CleanFieldView(std::string_view(window.data(), width));
          const std::string_view got = CleanFieldInPlace(window.data(), width);
          EXPECT_EQ(got, want) << "width " << width << " field " << ::testing::PrintToString(field);
          EXPECT_EQ(got.data(), want.data()) << "width " << width;
        }
      }
    }
  }
}

}  // namespace
}  // namespace ndr

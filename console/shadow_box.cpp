// DrawShadowBox: a framed box with the caller's texts and a shadow to its right and below.
#include "console/shadow_box.h"

#include "console/screen.h"

namespace ndr {
namespace {

constexpr std::int16_t kShadowForeground = 8;
constexpr std::int16_t kShadowBackground = 0;

// `count` copies of the first byte of `text`; a negative count or an empty text fails as the
// DOS string functions do.
std::string Repeated(int count, std::string_view text, CallSite site) {
  if (count < 0 || text.empty()) Fatal(ErrorCode::kIllegalFunctionCall, site);
  return std::string(static_cast<std::size_t>(count), text.front());
}

// Shadow cells keep their characters; they are redrawn as glyphs so that a cell showing a
// control code's glyph does not act as that control (a form feed would clear the screen).
void Shade(Screen& screen, const std::string& characters, std::int16_t foreground,
           std::int16_t background) {
  screen.SetColors(kShadowForeground, kShadowBackground);
  screen.WriteGlyphs(characters);
  screen.SetColors(foreground, background);
}

}  // namespace

void DrawShadowBox(Screen& screen, std::int16_t top, std::int16_t left, std::int16_t bottom,
                   std::int16_t right, std::int16_t foreground, std::int16_t background,
                   std::string& top_frame, std::string& bottom_frame, std::string& side) {
  if (top_frame.empty()) top_frame = "\xDA\xC4\xBF";
  if (bottom_frame.empty()) bottom_frame = "\xC0\xC4\xD9";
  if (side.empty()) side = "\xB3";
  // int, not int16_t: the arithmetic of 16-bit arguments must not wrap before the screen checks.
  const int width = right - left - 1;

  screen.SetColors(foreground, background);
  screen.Locate(top, left);
  screen.WriteText(top_frame.substr(0, 1));
  screen.Locate(top, right);
  screen.WriteText(top_frame.substr(top_frame.size() - 1));

  for (int row = top + 1; row <= bottom - 1; ++row) {
    const auto r = static_cast<std::int16_t>(row);
    screen.Locate(r, left);
    screen.WriteText(side);
    screen.WriteText(Repeated(width, " ", kSiteShadowBoxBlanks));
    screen.WriteText(side);
    std::string under;
    under += static_cast<char>(screen.ReadCharacter(r, static_cast<std::int16_t>(right + 1)));
    under += static_cast<char>(screen.ReadCharacter(r, static_cast<std::int16_t>(right + 2)));
    Shade(screen, under, foreground, background);
  }

  screen.Locate(bottom, left);
  screen.WriteText(bottom_frame.substr(0, 1));
  screen.Locate(bottom, right);
  screen.WriteText(bottom_frame.substr(bottom_frame.size() - 1));
  std::string right_of_bottom;
  right_of_bottom +=
      static_cast<char>(screen.ReadCharacter(bottom, static_cast<std::int16_t>(right + 1)));
  right_of_bottom +=
      static_cast<char>(screen.ReadCharacter(bottom, static_cast<std::int16_t>(right + 2)));
  Shade(screen, right_of_bottom, foreground, background);

  screen.Locate(top, static_cast<std::int16_t>(left + 1));
  screen.WriteText(Repeated(width, top_frame.substr(1, 1), kSiteShadowBoxTopEdge));
  screen.Locate(bottom, static_cast<std::int16_t>(left + 1));
  screen.WriteText(Repeated(width, bottom_frame.substr(1, 1), kSiteShadowBoxBottomEdge));

  std::string under_row;
  const auto under_row_number = static_cast<std::int16_t>(bottom + 1);
  for (int col = left + 2; col <= right + 2; ++col) {
    under_row +=
        static_cast<char>(screen.ReadCharacter(under_row_number, static_cast<std::int16_t>(col)));
  }
  screen.SetColors(kShadowForeground, kShadowBackground);
  screen.Locate(under_row_number, static_cast<std::int16_t>(left + 2));
  screen.WriteGlyphs(under_row);
  screen.SetColors(foreground, background);
}

}  // namespace ndr

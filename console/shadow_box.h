// A framed box with a drop shadow on the text screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fatal.h"

namespace ndr {

class Screen;

inline constexpr CallSite kSiteShadowBoxBlanks{kConsoleSegment, 0x0201};
inline constexpr CallSite kSiteShadowBoxTopEdge{kConsoleSegment, 0x0202};
inline constexpr CallSite kSiteShadowBoxBottomEdge{kConsoleSegment, 0x0203};

// Draws a frame from (top, left) to (bottom, right) in the given colours, blanks its inside and
// shades the two columns right of it and the row under it (their characters kept, in dark grey on
// black). An empty frame text is set to its single-line default in the caller's variable: top
// 0xDA 0xC4 0xBF, bottom 0xC0 0xC4 0xD9, side 0xB3. Nothing is checked up front: a cell off the
// screen (the shadow needs right <= 78, bottom <= 24), right <= left, a one-byte top or bottom
// text, or a colour the screen lacks ends the program with "Illegal function call", the screen
// drawn up to there. Leaves the box's colours current and the cursor after the last shadow cell.
void DrawShadowBox(Screen& screen, std::int16_t top, std::int16_t left, std::int16_t bottom,
                   std::int16_t right, std::int16_t foreground, std::int16_t background,
                   std::string& top_frame, std::string& bottom_frame, std::string& side);

}  // namespace ndr

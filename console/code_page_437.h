// Code page 437 glyphs as the terminal shows them.
#pragma once

#include <cstdint>
#include <string_view>

namespace ndr {

// The UTF-8 form of the glyph that the PC shows for `code`, control codes included (0x01 is the
// smiley, 0x7F the house); 0x00 shows as a blank.
std::string_view Cp437GlyphUtf8(std::uint8_t code);

}  // namespace ndr

// Turns the bytes a terminal sends for key presses into the PC keyboard's key codes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ndr {

// One decoding step over the front of the waiting input bytes.
struct DecodedKey {
  // Bytes used from the front; 0 when they are the unfinished start of a sequence and more may
  // follow.
  std::size_t consumed_bytes = 0;
  // The PC key: one byte (character code) or 0x00 and the scan code of an extended key. Empty
  // when the consumed bytes name no key (a sequence this console does not know).
  std::string key;
};

// Decodes the first key of `bytes` (not empty). `more_may_follow` is false once the short wait
// for the rest of an escape sequence has run out: an unfinished sequence is then a lone Escape,
// and what followed it decodes as keys of its own.
//
// Known: the arrow, Home, End, PgUp, PgDn, Insert, Delete and F1 to F12 keys in their CSI, SS3,
// VT220 "~", rxvt and Linux console forms, with xterm and rxvt Shift/Ctrl/Alt modifiers mapped to
// the PC's scan codes; Shift+Tab (CSI Z); the application keypad. Backspace's DEL byte (0x7F)
// becomes the PC's Backspace code 8.
//
// Alt: ESC before a key's bytes is that key with Alt, the PC's 0x00 and Alt scan code. Letters,
// digits and punctuation take the US layout's keys (Shift makes no difference, as on the PC);
// Backspace, Tab, Enter and Esc have Alt codes too; Alt+Space is the space. ESC before a cursor
// or function key's sequence (rxvt) is that key's Alt form. ESC [ and ESC O begin sequences, so
// they are Alt+[ and Alt+Shift+O only when nothing follows them in time or another key's control
// byte does. ESC before any other byte is the Escape key, and the byte a key of its own.
DecodedKey DecodeKey(std::string_view bytes, bool more_may_follow);

}  // namespace ndr

// The Windows console: key events to PC key codes. System types stay in the .cpp file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/terminal.h"

namespace ndr {

// The console (or what stands in for it) on standard input and output; the platform makes its
// own.
std::unique_ptr<Terminal> MakeWin32Terminal();

// Modifier bits of a console key event, as Windows reports them.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The PC key code of one console key press: one byte (the character in the OEM code page) or
// 0x00 and the scan code the PC BIOS gives for the key and its modifiers. Empty for keys that
// give no code on a PC (Shift, Ctrl, Alt, the lock keys alone). `scan_code` is the key's make
// code, which console key events carry unchanged; `character` is the event's UTF-16 character.
std::string PcKeyFromKeyEvent(std::uint16_t virtual_key, std::uint16_t scan_code,
                              char16_t character, KeyModifiers modifiers);

// Whether a person can type at the console on standard input: it is a console, and it has a
// window. One made with CREATE_NO_WINDOW has none; the fatal prompt does not wait on it.
bool ConsoleTakesKeys(bool input_is_console, bool console_has_window);

// Shift, Ctrl, Alt, the Windows and menu keys and the lock keys: alone they are no key press.
bool IsModifierKey(std::uint16_t virtual_key);

}  // namespace ndr

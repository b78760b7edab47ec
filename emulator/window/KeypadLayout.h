#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/Types.h"

namespace zu::emu {

// One key of the emulated keypad: the caption on the key, the code it sends (0: the record
// gives this key no code, so it sends nothing) and how many columns it spans.
struct KeyDef {
    std::string label;
    uint8_t code = 0;
    int span = 1;
};
using KeyRows = std::vector<std::vector<KeyDef>>;

// The keypad of a keyboard type, row by row. The codes of Enter (13), digits and letters
// are fixed; backspace, delete, Fn and F1..F4 and the letter case come from the
// configuration record (bytes 1..L as the terminal holds it).
KeyRows keypadRows(Keyboard keyboard, const std::string& record);

// The key code a PC key sends to a terminal with this keypad, or 0 when the terminal has
// no such key. qtKey is a Qt::Key; text is what the key typed (Latin-1 / Windows-1252).
// Enter, Backspace, Delete, F1..F4 map to their keys and F5 to Fn; letters follow the
// record's letter case on a QWERTY keypad; a PS/2 keyboard takes every printable character.
uint8_t pcKeyCode(int qtKey, const std::string& text, Keyboard keyboard, const std::string& record);

}  // namespace zu::emu

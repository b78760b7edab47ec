#pragma once

#include <cstdint>
#include <vector>

namespace zu {

struct ScreenControl;

enum class FieldKind { Item, TwoCode, DecimalByte, Word16, HexByte, Text };

// The record field a control shows and how its value is coded.
struct FieldBinding {
    FieldKind kind;
    int position;           // first byte of the field
    int size;               // bytes: a text's width; 1, or 2 for a 16-bit number
    uint8_t firstCode = 0;  // two-code fields: the code of the first item
};

// The 50 rows of the screen table (configScreen()) that show a record field, in ascending
// position order, which is both the order of the load and the order of the save.
const std::vector<const ScreenControl*>& configFields();

}  // namespace zu

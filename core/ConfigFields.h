#pragma once

#include <cstdint>
#include <vector>

namespace zu {

enum class FieldKind { Item, TwoCode, DecimalByte, Word16, HexByte, Text };

// One control of the configuration screen and the record field it shows.
struct ConfigField {
    const char* control;  // object name: RadioGroupN for items and two-codes, EditN otherwise
    FieldKind kind;
    int position;       // first byte of the field
    int width;          // bytes (texts); 1 or 2 for the others
    uint8_t firstCode;  // two-code fields: the code of the first item
};

// The 50 controls of the screen (configScreen()) that show a record field, in ascending
// position order, which is both the order of the load and the order of the save.
const std::vector<ConfigField>& configFields();

}  // namespace zu

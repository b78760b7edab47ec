#pragma once

#include <QString>
#include <cstdint>

#include "core/RegConfig.h"

namespace zu {

// How each kind of configuration field moves between the record and its control's value.
// Reads never fail; writes fail only through the integer field conversion (UserError).

// Item: the byte is the index of the selected radio item (the radio group clamps it);
// no selection (-1) is stored as 255.
int readItem(const RegConfig& record, int position);
void writeItem(RegConfig& record, int position, int itemIndex);

// Two-code: a key code held as one of two items; firstCode selects the first item, any
// other value the second ("127").
int readTwoCode(const RegConfig& record, int position, uint8_t firstCode);
void writeTwoCode(RegConfig& record, int position, uint8_t firstCode, int itemIndex);

// Decimal byte: shown in decimal; written as the low 8 bits of the converted text.
QString readDecimalByte(const RegConfig& record, int position);
void writeDecimalByte(RegConfig& record, int position, const QString& text);

// 16-bit number, low byte first: the low 8 bits of v and of v / 256 (toward zero).
QString readWord16(const RegConfig& record, int position);
void writeWord16(RegConfig& record, int position, const QString& text);

// Hex byte: shown in upper-case hexadecimal without prefix; written by converting the
// text with "$" in front, so an empty text fails as "$".
QString readHexByte(const RegConfig& record, int position);
void writeHexByte(RegConfig& record, int position, const QString& text);

// Text: Windows-1252 bytes shown up to the first zero byte; written cut to the width and
// filled with zero bytes.
QString readText(const RegConfig& record, int position, int width);
void writeText(RegConfig& record, int position, int width, const QString& text);

}  // namespace zu

#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace zu {

// The one way a handler reads a number from a control's text: a signed 32-bit integer,
// leading blanks skipped, one optional sign, hexadecimal after "$", "x", "X", "0x" or "0X",
// decimal otherwise, nothing after the last digit.
std::optional<int32_t> tryStrToInt(const QString& text);

// The value of one hexadecimal digit, either case; -1 for any other character.
int hexDigit(QChar c);

// As tryStrToInt, but a failure throws UserError "'<text>' is not a valid integer value".
int32_t StrToInt(const QString& text);

}  // namespace zu

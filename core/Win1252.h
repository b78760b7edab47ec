#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace zu {

// Every text that crosses the link is single-byte Windows-1252.
QString fromWin1252(std::string_view bytes);
// Characters Windows-1252 cannot hold become '?'.
std::string toWin1252(const QString& text);
// One character for a key code (a byte), as Windows-1252 shows it.
QChar win1252Char(uint8_t code);

}  // namespace zu

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zu::emu {

// One display line as UTF-8 for a text console: Windows-1252 characters converted,
// control bytes (and the five codes Windows-1252 leaves undefined) shown as '.'.
std::string consoleText(std::string_view bytes);

// A framed picture of a display, each line prefixed with "[number] ":
//   [7] +----------------+
//   [7] |Hello           |
//   [7] |                |
//   [7] +----------------+
std::string renderScreen(int number, const std::vector<std::string>& lines);

}  // namespace zu::emu

#pragma once

#include <string>

namespace zu::emu {

// Compact views of a configuration record (bytes 1..L). The administrator password
// number and the three wireless keys are never shown: their bytes appear as "**" in the
// hex dump and the summary says only whether they are set.

// A few decoded fields, one short line each (Portuguese, as the terminal's menus).
std::string recordSummary(const std::string& record);
// 16 bytes a line, each line led by the record position of its first byte.
std::string recordHexDump(const std::string& record);
// Whether the byte at this record position (1-based) belongs to a secret field.
bool isSecretPosition(int position);

}  // namespace zu::emu

/*
 * Holds the visible characters as m_rows strings of m_columns bytes, plus a cursor. Resizing and
 * clearing put the cursor at the top left, and writing and moving keep it on an existing cell, so
 * writeChar can index without a check.
 */
#include "emulator/DisplayBuffer.h"

#include <algorithm>

namespace zu::emu {

DisplayBuffer::DisplayBuffer(Display display) : m_display(display) { setDisplay(display); }

void DisplayBuffer::setDisplay(Display display) {
    const DisplaySize size = displaySize(display);
    m_display = display;
    m_rows = size.rows;
    m_columns = size.columns;
    clear();
}

void DisplayBuffer::writeText(std::string_view text) {
    for (char c : text) writeChar(static_cast<uint8_t>(c));
}

void DisplayBuffer::writeChar(uint8_t character) {
    m_lines[m_line][m_column] = static_cast<char>(character);
    // With 16 columns, a write in column 15 goes on at column 0 of the next line.
    if (++m_column < m_columns) return;
    m_column = 0;
    if (++m_line >= m_rows) m_line = 0;
}

void DisplayBuffer::clear() {
    m_lines.assign(m_rows, std::string(m_columns, ' '));
    m_line = 0;
    m_column = 0;
}

void DisplayBuffer::moveCursor(int64_t line, int64_t column) {
    // Clamped as 64-bit values first, so a huge position cannot wrap in the narrowing cast.
    m_line = static_cast<int>(std::clamp<int64_t>(line, 0, m_rows - 1));
    m_column = static_cast<int>(std::clamp<int64_t>(column, 0, m_columns - 1));
}

std::vector<std::string> DisplayBuffer::lines() const { return m_lines; }

}  // namespace zu::emu

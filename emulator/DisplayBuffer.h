#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/Types.h"

namespace zu::emu {

// The character display: rows x columns of single-byte characters and a cursor.
//
// Writing past the end of a line goes on at the start of the next line, and past the last
// position back at the top left. A bare HD44780-style controller would run on into
// memory that is not shown (and on a 20x4 jump from line 1 to line 3); the terminal's
// firmware hides that and wraps line by line, which is what we show.
//
// Cursor positions out of range are clamped: a line past the last goes to the last line,
// a column past the last to the last column, negative values to 0. The service tool sends
// lines 0..7 and columns 0..39 whatever the display, so clamping keeps the text visible
// where ignoring would write it at an old, unrelated place.
//
// Every byte is a character (the display's character set); nothing is a control code.
class DisplayBuffer {
public:
    explicit DisplayBuffer(Display display = Display::D16x2);

    Display display() const { return m_display; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    // Changes the size; the display is cleared, as after a power-up.
    void setDisplay(Display display);

    void writeText(std::string_view text);
    void writeChar(uint8_t character);
    void clear();
    void moveCursor(int64_t line, int64_t column);

    int cursorLine() const { return m_line; }
    int cursorColumn() const { return m_column; }
    // Each line exactly `columns` bytes long, blanks where nothing was written.
    std::vector<std::string> lines() const;

private:
    Display m_display;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<std::string> m_lines;
    int m_line = 0;
    int m_column = 0;
};

}  // namespace zu::emu

/*
 * Checks the character grid behind the emulated display and the size-limited byte log. The display
 * tests run once for each supported size and follow the cursor as text is written, wraps from the
 * last cell to the first and is moved out of range. They read the result back as whole lines
 * padded with blanks. The log test keeps its own full copy of what was appended and compares the
 * log with the end of it.
 */
#include <gtest/gtest.h>

#include "emulator/BoundedLog.h"
#include "emulator/DisplayBuffer.h"

namespace zu::emu {
namespace {

// --- Size, text and wrapping -------------------------------------------------------------

struct WrapCase {
    Display display;
    int rows;
    int columns;
};

class DisplayWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(DisplayWrap, TextFillsLinesInOrderAndWrapsToTheTop) {
    const auto c = GetParam();
    DisplayBuffer screen(c.display);
    ASSERT_EQ(screen.rows(), c.rows);
    ASSERT_EQ(screen.columns(), c.columns);
    const auto blank = screen.lines();
    ASSERT_EQ(blank, std::vector<std::string>(c.rows, std::string(c.columns, ' ')));

    // One character more than a line: the last one starts the next line.
    std::string text;
    // The loop runs to c.columns inclusive, which gives one character too many for the line; the
    // remainder keeps wide displays within the letters a to z.
    for (int i = 0; i <= c.columns; ++i) text += static_cast<char>('a' + i % 26);
    screen.writeText(text);
    auto lines = screen.lines();
    EXPECT_EQ(lines[0], text.substr(0, c.columns));
    EXPECT_EQ(lines[1], text.substr(c.columns) + std::string(c.columns - 1, ' '));
    EXPECT_EQ(screen.cursorLine(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);

    // Filling the rest exactly lands at the top left; the next character overwrites it.
    screen.writeText(std::string(c.rows * c.columns - c.columns - 1, '#'));
    EXPECT_EQ(screen.cursorLine(), 0);
    EXPECT_EQ(screen.cursorColumn(), 0);
    screen.writeChar('Z');
    lines = screen.lines();
    EXPECT_EQ(lines[0][0], 'Z');
    // The neighbour still holds its old letter, so wrapping to the top neither clears nor scrolls
    // the screen.
    EXPECT_EQ(lines[0][1], 'b');
    EXPECT_EQ(lines[c.rows - 1].back(), '#');
}

TEST_P(DisplayWrap, CursorIsClampedIntoTheDisplay) {
    const auto c = GetParam();
    struct Move {
        int64_t line, column;
        int expectLine, expectColumn;
    };
    // Line and column are clamped separately: on 16x2, (7, 39) becomes (1, 15), while (1, 1000)
    // keeps its line. The 32-bit extremes must not overflow on the way.
    const Move moves[] = {
        {0, 0, 0, 0},
        {c.rows - 1, c.columns - 1, c.rows - 1, c.columns - 1},
        {7, 39, c.rows - 1, std::min(39, c.columns - 1)},  // the service tool's largest
        {-1, -5, 0, 0},
        {1, 1000, 1, c.columns - 1},
        {INT32_MAX, INT32_MIN, c.rows - 1, 0},
    };
    // One screen serves all moves, so each must be absolute and not depend on where the previous
    // one ended.
    DisplayBuffer screen(c.display);
    for (const auto& m : moves) {
        screen.moveCursor(m.line, m.column);
        EXPECT_EQ(screen.cursorLine(), m.expectLine) << m.line << "," << m.column;
        EXPECT_EQ(screen.cursorColumn(), m.expectColumn) << m.line << "," << m.column;
    }
    // Writing at a clamped position writes there.
    screen.moveCursor(99, 99);
    screen.writeChar('X');
    EXPECT_EQ(screen.lines()[c.rows - 1].back(), 'X');
    // Writing into the last cell moves the cursor on to the top left at once, not when the next
    // character arrives.
    EXPECT_EQ(screen.cursorLine(), 0);
    EXPECT_EQ(screen.cursorColumn(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DisplayWrap,
                         ::testing::Values(WrapCase{Display::D16x2, 2, 16},
                                           WrapCase{Display::D40x2, 2, 40},
                                           WrapCase{Display::D20x4, 4, 20}));

TEST(DisplayBuffer, ClearBlanksAndHomesAndBytesAreStoredAsSent) {
    DisplayBuffer screen(Display::D20x4);
    screen.moveCursor(2, 5);
    // Carriage return, line feed and zero each take a cell like any other byte, so five bytes move
    // the cursor from column 5 to 10. The explicit length keeps the zero from ending the string.
    screen.writeText(std::string("\xE7\r\n\0x", 5));
    EXPECT_EQ(screen.lines()[2].substr(5, 5), std::string("\xE7\r\n\0x", 5));
    EXPECT_EQ(screen.cursorColumn(), 10);
    screen.clear();
    EXPECT_EQ(screen.lines(), std::vector<std::string>(4, std::string(20, ' ')));
    EXPECT_EQ(screen.cursorLine(), 0);
    EXPECT_EQ(screen.cursorColumn(), 0);
}

TEST(DisplayBuffer, ChangingTheSizeClears) {
    DisplayBuffer screen(Display::D16x2);
    screen.writeText("hello");
    screen.setDisplay(Display::D40x2);
    EXPECT_EQ(screen.lines(), std::vector<std::string>(2, std::string(40, ' ')));
    EXPECT_EQ(screen.cursorColumn(), 0);
}

// --- Bounded log ---------------------------------------------------------------------------

TEST(BoundedLog, KeepsTheMostRecentBytesWithinTheLimit) {
    BoundedLog log(100);
    std::string all;
    for (int i = 0; i < 1000; ++i) {
        // Pieces of 1 to 7 bytes make trimming start at many different fill levels.
        const std::string piece(1 + i % 7, static_cast<char>('a' + i % 26));
        log.append(piece);
        all += piece;
        ASSERT_LE(log.bytes().size(), 100u);
        // Whatever is kept must be an unbroken end of everything appended, so only the oldest
        // bytes may be dropped.
        ASSERT_EQ(all.substr(all.size() - log.bytes().size()), log.bytes());
    }
    EXPECT_GE(log.bytes().size(), 75u);  // trimming leaves at least three quarters
    // The total also counts the bytes already dropped: 3997 here, against at most 100 kept.
    EXPECT_EQ(log.total(), all.size());

    log.append(std::string(250, 'Z') + "end");  // longer than the limit at once
    // Of 253 bytes the last 100 stay: 97 times Z and the three of "end".
    EXPECT_EQ(log.bytes(), std::string(97, 'Z') + "end");
}

}  // namespace
}  // namespace zu::emu

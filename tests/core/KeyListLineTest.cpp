// The key list's line for a key: the character, its code and the terminal's text.
#include <gtest/gtest.h>

#include "core/KeyListLine.h"

namespace zu {
namespace {

TEST(KeyListLineTest, ShowsTheKeyItsCodeAndTheTerminalText) {
    const LineBreakGlyphs arrows{QChar(0x2193), QChar(0x2190)};
    const struct {
        uint8_t code;
        QString terminal;
        QString line;
    } cases[] = {
        {65, "7", "A - chr(65) - Term.:7"},
        {10, "12", QChar(0x2193) + QString(" - chr(10) - Term.:12")},  // stand-ins for LF, CR
        {13, "", QChar(0x2190) + QString(" - chr(13) - Term.:")},
        {128, " 3", QChar(0x20AC) + QString(" - chr(128) - Term.: 3")},  // Windows-1252
        {231, "$10", QChar(0x00E7) + QString(" - chr(231) - Term.:$10")},
        {0, "1", QChar(0) + QString(" - chr(0) - Term.:1")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyListLine(c.code, c.terminal, arrows), c.line) << int(c.code);
}

}  // namespace
}  // namespace zu

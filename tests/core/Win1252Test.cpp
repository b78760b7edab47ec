// Windows-1252, the terminals' character set, both ways.
#include <gtest/gtest.h>

#include <string>

#include "core/Win1252.h"

namespace zu {
namespace {

TEST(Win1252Test, RoundTripsEveryByteAndKnowsTheAccents) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // The trip must be lossless even for values the standard code page leaves undefined, such as
    // 0x81.
    EXPECT_EQ(toWin1252(fromWin1252(all)), all);

    EXPECT_EQ(fromWin1252("\xE7"), QStringLiteral("ç"));
    EXPECT_EQ(toWin1252(QStringLiteral("ç")), std::string("\xE7"));
    // Index 5 is the õ, 0xF5 or 245; the cast keeps a signed char from comparing as negative.
    EXPECT_EQ(static_cast<uint8_t>(toWin1252(QStringLiteral("Conexões"))[5]), 245);
    EXPECT_EQ(fromWin1252("\x80"), QString(QChar(0x20AC)));  // the euro sign
    // U+4E2D has no Windows-1252 byte, so one question mark takes its place.
    EXPECT_EQ(toWin1252(QStringLiteral("a\u4E2Db")), std::string("a?b"));
    EXPECT_EQ(win1252Char(231), QChar(u'ç'));
}

}  // namespace
}  // namespace zu

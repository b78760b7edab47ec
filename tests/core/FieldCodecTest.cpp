// The field encodings of the configuration record, and the error texts of what they refuse.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/FieldCodec.h"
#include "core/Messages.h"
#include "core/RegConfig.h"
#include "core/UserError.h"

namespace zu {
namespace {

// Each test fills a fresh record and passes a position and a text or item index to a write
// function, then checks the raw bytes through byteAt or content, so a fault shared by a writer and
// its reader cannot hide. Reads are mostly checked on bytes set by hand. Positions count from 1,
// while content() is an ordinary string, so position 80 is found at index 79. Refused text raises
// UserError and must leave the record as it was.
std::string bytesOf(int n, char fill) { return std::string(static_cast<size_t>(n), fill); }

struct NumberCase {
    const char* text;
    int low;
    int high;  // -1: one-byte field
};

TEST(FieldCodec, DecimalByteStoresTheLow8Bits) {
    // Out-of-range numbers wrap instead of failing: 300 - 256 leaves 44, and -1 is stored as 255.
    const NumberCase cases[] = {{"0", 0, -1},    {"255", 255, -1}, {"300", 44, -1},
                                {"-1", 255, -1}, {"$1F", 31, -1},  {"  7", 7, -1}};
    for (const auto& c : cases) {
        RegConfig r;
        writeDecimalByte(r, 180, c.text);
        EXPECT_EQ(r.byteAt(180), c.low) << c.text;
    }
    RegConfig r;
    r.setByteAt(8, 7);
    EXPECT_EQ(readDecimalByte(r, 8), "7");
    r.setByteAt(8, 255);
    EXPECT_EQ(readDecimalByte(r, 8), "255");
}

TEST(FieldCodec, Word16LowByteFirstTruncatingTowardZero) {
    // The high byte comes from dividing by 256 and dropping the fraction, not from shifting. So -1
    // gives 0 there, and -257 gives -1, stored as 255, where a shift would give 254. 70000 / 256
    // is 273, whose low 8 bits are 17.
    const NumberCase cases[] = {{"1001", 233, 3},   {"-1", 255, 0},      {"-257", 255, 255},
                                {"70000", 112, 17}, {"65535", 255, 255}, {"0", 0, 0}};
    for (const auto& c : cases) {
        RegConfig r;
        writeWord16(r, 24, c.text);
        EXPECT_EQ(r.byteAt(24), c.low) << c.text;
        EXPECT_EQ(r.byteAt(25), c.high) << c.text;
    }
    RegConfig r;
    writeWord16(r, 24, "1001");
    EXPECT_EQ(readWord16(r, 24), "1001");
    // A negative number does not survive the round trip: the bytes 255 and 0 read back as 255 + 0
    // * 256.
    writeWord16(r, 24, "-1");
    EXPECT_EQ(readWord16(r, 24), "255");
}

TEST(FieldCodec, HexByteReadsUpperCaseAndWritesWithDollar) {
    const std::pair<int, const char*> shown[] = {{0, "0"}, {10, "A"}, {0xAB, "AB"}, {255, "FF"}};
    for (const auto& [value, text] : shown) {
        RegConfig r;
        r.setByteAt(26, static_cast<uint8_t>(value));
        EXPECT_EQ(readHexByte(r, 26), text);
        RegConfig w;
        writeHexByte(w, 26, text);
        EXPECT_EQ(w.byteAt(26), value) << text;
    }
    RegConfig w;
    writeHexByte(w, 27, "1ff");  // low 8 bits
    EXPECT_EQ(w.byteAt(27), 0xFF);
}

TEST(FieldCodec, HexByteFailuresReportTheTextWithDollar) {
    // The dollar sign goes in front of the text before conversion, so a leading blank ends up
    // inside the number and is refused, although the decimal fields accept one.
    const std::pair<const char*, const char*> failures[] = {
        {"", "'$' is not a valid integer value."},
        {" FF", "'$ FF' is not a valid integer value."},
        {"G", "'$G' is not a valid integer value."}};
    for (const auto& [text, box] : failures) {
        RegConfig r;
        // A non-zero value beforehand makes any store, even of 0, visible after the failure.
        r.setByteAt(26, 0x42);
        try {
            writeHexByte(r, 26, text);
            ADD_FAILURE() << "no failure for '" << text << "'";
        } catch (const UserError& e) {
            EXPECT_EQ(errorBoxText(e.text()), box);
        }
        EXPECT_EQ(r.byteAt(26), 0x42);  // nothing stored
    }
}

TEST(FieldCodec, DecimalFailuresStoreNothing) {
    // Both writers must convert the whole text before touching the record; byte 9 is checked too
    // because a word covers two positions.
    for (const char* text : {"", " ", "abc", "12 ", "1.5"}) {
        RegConfig r;
        r.setByteAt(8, 9);
        EXPECT_THROW(writeDecimalByte(r, 8, text), UserError) << text;
        EXPECT_THROW(writeWord16(r, 8, text), UserError) << text;
        EXPECT_EQ(r.byteAt(8), 9);
        EXPECT_EQ(r.byteAt(9), 0);
    }
}

TEST(FieldCodec, ItemAndTwoCode) {
    RegConfig r;
    writeItem(r, 1, -1);
    EXPECT_EQ(r.byteAt(1), 255);
    writeItem(r, 1, 4);
    EXPECT_EQ(readItem(r, 1), 4);

    struct TwoCase {
        uint8_t firstCode;
        uint8_t stored;
        int item;
    };
    // Only the first code reads as item 0. Every other stored byte gives item 1, so 8 is item 1
    // when the first code is 27.
    const TwoCase reads[] = {{8, 8, 0},   {8, 127, 1}, {8, 0, 1},    {8, 27, 1},
                             {27, 27, 0}, {27, 8, 1},  {27, 127, 1}, {27, 255, 1}};
    for (const auto& c : reads) {
        RegConfig t;
        t.setByteAt(6, c.stored);
        EXPECT_EQ(readTwoCode(t, 6, c.firstCode), c.item)
            << int(c.firstCode) << "/" << int(c.stored);
    }
    // Here -2 stands for "the first code", which differs between the two rounds. No selection (-1)
    // is stored as 127, just like item 1.
    const std::pair<int, int> writes[] = {{0, -2}, {1, 127}, {-1, 127}};
    for (uint8_t first : {uint8_t{8}, uint8_t{27}}) {
        for (const auto& [item, expected] : writes) {
            RegConfig t;
            writeTwoCode(t, 7, first, item);
            EXPECT_EQ(t.byteAt(7), expected == -2 ? first : expected) << int(first) << "/" << item;
        }
    }
}

TEST(FieldCodec, TextFieldsCutFillAndStopAtZero) {
    RegConfig r;
    // The filler brings the count to 182, so content() covers both text fields, and it marks
    // position 90, just after the field at 80 to 89.
    r.append(bytesOf(182, '#'));

    writeText(r, 80, 10, "abc");
    EXPECT_EQ(r.content().substr(79, 10), std::string("abc\0\0\0\0\0\0\0", 10));
    EXPECT_EQ(r.byteAt(90), '#');  // the next field is untouched

    writeText(r, 80, 10, "0123456789");  // exactly the width: no zero byte left
    EXPECT_EQ(r.content().substr(79, 10), "0123456789");
    EXPECT_EQ(readText(r, 80, 10), "0123456789");

    writeText(r, 80, 10, "0123456789ABC");  // longer: cut
    EXPECT_EQ(readText(r, 80, 10), "0123456789");
    EXPECT_EQ(r.byteAt(90), '#');

    writeText(r, 48, 32, QString::fromUtf8("Caf\u00e9 \u20ac"));  // Windows-1252 bytes
    // The explicit length of 7 keeps the closing zero in the comparison; a plain literal would end
    // before it. The euro sign takes one byte here, 0x80.
    EXPECT_EQ(r.content().substr(47, 7), std::string("Caf\xE9 \x80\0", 7));
    EXPECT_EQ(readText(r, 48, 32), QString::fromUtf8("Caf\u00e9 \u20ac"));

    // Bytes after the first zero are not shown; blanks before it are.
    const std::string field = std::string(" ab\0cd", 6);
    // The zero lands on position 51, so reading ends there although "cd" follows at 52 and 53.
    for (size_t i = 0; i < field.size(); ++i) r.setByteAt(48 + int(i), uint8_t(field[i]));
    EXPECT_EQ(readText(r, 48, 32), " ab");
}

}  // namespace
}  // namespace zu

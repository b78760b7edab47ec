// The window's own logic: keypad layouts and PC key mapping, port log follow-up and
// panel lines, and the masked record view.
#include <gtest/gtest.h>

#include <Qt>
#include <algorithm>
#include <set>

#include "emulator/ConfigRecord.h"
#include "emulator/window/KeypadLayout.h"
#include "emulator/window/PortLog.h"
#include "emulator/window/RecordView.h"

namespace zu::emu {
namespace {

std::string defaultRecord(Keyboard keyboard = Keyboard::Keys16) {
    TerminalOptions options;
    options.keyboard = keyboard;
    return record::makeDefault(options);
}

int keyCount(const KeyRows& rows) {
    int n = 0;
    for (const auto& row : rows) n += static_cast<int>(row.size());
    return n;
}

std::set<uint8_t> codes(const KeyRows& rows) {
    std::set<uint8_t> out;
    for (const auto& row : rows)
        for (const auto& key : row) out.insert(key.code);
    return out;
}

// ---- keypad

TEST(KeypadLayout, KeyCountsMatchTheKeyboardType) {
    EXPECT_EQ(keyCount(keypadRows(Keyboard::Keys16, defaultRecord())), 16);
    EXPECT_EQ(keyCount(keypadRows(Keyboard::Keys20, defaultRecord())), 20);
    const auto qwerty = codes(keypadRows(Keyboard::Qwerty, defaultRecord()));
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_TRUE(qwerty.count(uint8_t(c))) << c;
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_TRUE(codes(keypadRows(Keyboard::Numeric, defaultRecord())).count(uint8_t(c))) << c;
}

TEST(KeypadLayout, RecordGivesFunctionBackspaceDeleteAndCase) {
    std::string r = defaultRecord(Keyboard::Qwerty);
    r[6 - 1] = 0;          // CodBackspace other than 8: 127
    r[7 - 1] = 27;         // CodDel
    r[9 - 1] = char(200);  // F1
    r[13 - 1] = 0;         // lower case
    const auto keys = codes(keypadRows(Keyboard::Qwerty, r));
    EXPECT_TRUE(keys.count(127));
    EXPECT_TRUE(keys.count(27));
    EXPECT_TRUE(keys.count(200));
    EXPECT_TRUE(keys.count('q'));
    EXPECT_FALSE(keys.count('Q'));
}

TEST(KeypadLayout, PcKeysMapToTheTerminalsKeysOnly) {
    const std::string r = defaultRecord();  // BS 8, Del 27, Fn 128, F1..F4 129..132, upper
    struct Case {
        Keyboard keyboard;
        int qtKey;
        std::string text;
        int code;
    } cases[] = {
        {Keyboard::Keys16, Qt::Key_5, "5", '5'},
        {Keyboard::Keys16, Qt::Key_Return, "\r", 13},
        {Keyboard::Keys16, Qt::Key_Backspace, "\b", 8},
        {Keyboard::Keys16, Qt::Key_F1, "", 129},
        {Keyboard::Keys16, Qt::Key_F4, "", 132},
        {Keyboard::Keys16, Qt::Key_A, "a", 0},  // no letters on a 16-key pad
        {Keyboard::Keys16, Qt::Key_F5, "", 0},  // nor an Fn key
        {Keyboard::Keys20, Qt::Key_F5, "", 128},
        {Keyboard::Keys20, Qt::Key_Delete, "", 27},
        {Keyboard::Qwerty, Qt::Key_A, "a", 'A'},  // the record asks for upper case
        {Keyboard::Qwerty, Qt::Key_Exclam, "!", 0},
        {Keyboard::Ps2, Qt::Key_Exclam, "!", '!'},
        {Keyboard::Ps2, Qt::Key_A, "a", 'a'},
        {Keyboard::Ps2, Qt::Key_Escape, "\x1b", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pcKeyCode(c.qtKey, c.text, c.keyboard, r), c.code)
            << int(c.keyboard) << " key " << c.qtKey;
}

// ---- port log

TEST(PortLog, FollowerHandsOutOnlyNewBytesAlsoAfterTheLogDroppedOldOnes) {
    PortLogFollower f;
    EXPECT_EQ(f.take(""), "");
    EXPECT_EQ(f.take("abc"), "abc");
    EXPECT_EQ(f.take("abc"), "");
    EXPECT_EQ(f.take("abcde"), "de");
    // A log of 5 bytes at most: "cde" + "fg".
    EXPECT_EQ(f.take("cdefg"), "fg");
    // Nothing in common: everything is new.
    EXPECT_EQ(f.take("xyz12"), "xyz12");
}

TEST(PortLog, EntryShowsTimeHexAndTextSixteenBytesALine) {
    EXPECT_EQ(formatPortEntry("12:00:00.001", std::string("Hi\r\n", 4)),
              "12:00:00.001  48 69 0D 0A " + std::string(size_t{12} * 3, ' ') + "|Hi..|\n");
    const std::string entry = formatPortEntry("T", std::string(17, 'x'));
    EXPECT_EQ(entry.substr(0, 3), "T  ");
    const auto second = entry.find('\n') + 1;
    EXPECT_EQ(entry.substr(second, 6), "   78 ");  // continuation line under the stamp
    EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 2);
}

// ---- record view

TEST(RecordView, SecretsNeverAppear) {
    std::string r = defaultRecord();
    r[22 - 1] = char(0x39);  // SenhaAdm 12345
    r[23 - 1] = char(0x30);
    const std::string key = "S3CR3TKEY";
    for (size_t i = 0; i < key.size(); ++i) {
        r[80 - 1 + i] = key[i];
        r[116 - 1 + i] = key[i];
    }
    const std::string dump = recordHexDump(r);
    const std::string summary = recordSummary(r);
    EXPECT_EQ(summary.find("12345"), std::string::npos);
    EXPECT_EQ(summary.find("S3CR3T"), std::string::npos);
    EXPECT_NE(summary.find("Senha adm.: ****"), std::string::npos);
    // Position 17..32 line: bytes 22 and 23 masked, the port at 24 shown (1001 = E9 03).
    EXPECT_NE(dump.find(" 17: 00 00 00 00 00 ** ** E9 03"), std::string::npos) << dump;
    // The key bytes are masked wherever they stand ("53 33" is "S3").
    EXPECT_EQ(dump.find("53 33"), std::string::npos);
    EXPECT_NE(summary.find("Porta: 1001"), std::string::npos);
    EXPECT_NE(summary.find("SSID: ZUEMU"), std::string::npos);
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), (183 + 15) / 16);
}

}  // namespace
}  // namespace zu::emu

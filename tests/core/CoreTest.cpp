// Pure logic of the shell: the integer field conversion, the error box text, Windows-1252
// and the housekeeping tick.
#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <stdexcept>

#include "core/EstadoGeral.h"
#include "core/Guard.h"
#include "core/Housekeeping.h"
#include "core/IntConv.h"
#include "core/KeyListLine.h"
#include "core/Messages.h"
#include "core/UserError.h"
#include "core/Win1252.h"
#include "tests/support/RecordingMessageSink.h"

namespace zu {
namespace {

// ---- integer field conversion ------------------------------------------------------------

struct ConvCase {
    const char* text;
    std::optional<int32_t> expected;  // nullopt: the conversion fails
};

// One test per table row; a row with nullopt passes only when the conversion reports failure.
class ConversionTest : public ::testing::TestWithParam<ConvCase> {};

TEST_P(ConversionTest, ReadsOrRejects) {
    const ConvCase& c = GetParam();
    EXPECT_EQ(tryStrToInt(QString::fromUtf8(c.text)), c.expected) << "text: [" << c.text << "]";
}

// Leading blanks are skipped, but a leading tab or a trailing blank fails. One sign may stand
// before the digits or before a hex prefix. Decimal values must fit 32 signed bits, so 2147483648
// fails, while hex may fill all 32 bits and wraps: $FFFFFFFF gives -1. Leading zeros do not count
// towards the limit, so $000000000FF is 255, but $100000000 needs a 33rd bit and fails.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionTest,
    ::testing::Values(
        // decimal
        ConvCase{"  42", 42}, ConvCase{"+7", 7}, ConvCase{"-0", 0}, ConvCase{"007", 7},
        ConvCase{"2147483647", 2147483647}, ConvCase{"-2147483648", INT32_MIN},
        ConvCase{"2147483648", std::nullopt}, ConvCase{"-2147483649", std::nullopt},
        ConvCase{"00000000000000000012", 12}, ConvCase{"99999999999999999999", std::nullopt},
        // hexadecimal after each prefix
        ConvCase{"$1f", 31}, ConvCase{"x1F", 31}, ConvCase{"X1f", 31}, ConvCase{"0x1f", 31},
        ConvCase{"0X1f", 31}, ConvCase{"-$10", -16}, ConvCase{"+$10", 16},
        ConvCase{"$FFFFFFFF", -1}, ConvCase{"$80000000", INT32_MIN},
        ConvCase{"$7FFFFFFF", 2147483647}, ConvCase{"$000000000FF", 255},
        ConvCase{"$100000000", std::nullopt}, ConvCase{" -0x1", -1},
        // failures
        ConvCase{"", std::nullopt}, ConvCase{"   ", std::nullopt}, ConvCase{"$", std::nullopt},
        ConvCase{"-", std::nullopt}, ConvCase{"+", std::nullopt}, ConvCase{"0x", std::nullopt},
        ConvCase{"-$", std::nullopt}, ConvCase{"12 ", std::nullopt}, ConvCase{"1.5", std::nullopt},
        ConvCase{"- 5", std::nullopt}, ConvCase{"\t5", std::nullopt}, ConvCase{"+-5", std::nullopt},
        ConvCase{"$1g", std::nullopt}, ConvCase{"1f", std::nullopt}, ConvCase{"abc", std::nullopt},
        ConvCase{"5-", std::nullopt}, ConvCase{"0$1", std::nullopt}));

// The exception carries the text without a stop, and errorBoxText adds it for the box. FAIL
// returns from the test at once, so the second conversion is tried only if the first one threw.
TEST(ConversionErrorTest, ErrorBoxShowsTheWholeTextWithAFullStop) {
    try {
        StrToInt(QStringLiteral("abc"));
        FAIL() << "abc was accepted";
    } catch (const UserError& e) {
        EXPECT_EQ(errorBoxText(e.text()), QStringLiteral("'abc' is not a valid integer value."));
    }
    // Leading blanks stay in the text that the box shows.
    try {
        StrToInt(QStringLiteral("  1 "));
        FAIL() << "a trailing blank was accepted";
    } catch (const UserError& e) {
        // The quoted text is the input untouched, with its two leading blanks and its trailing
        // one.
        EXPECT_EQ(e.text(), QStringLiteral("'  1 ' is not a valid integer value"));
    }
}

// The recording sink stands in for the real boxes in other tests, so it has to apply the same
// rule, or their expected texts would not be those of errorBoxText.
TEST(ConversionErrorTest, RecordingSinkAppliesTheFullStopRuleToErrorsOnly) {
    RecordingMessageSink sink;
    sink.showError(QStringLiteral("File not found"));
    sink.showMessage(QStringLiteral("ERRO abertura dll"));
    EXPECT_EQ(sink.errors(), QStringList{QStringLiteral("File not found.")});
    EXPECT_EQ(sink.messages(), QStringList{QStringLiteral("ERRO abertura dll")});
}

// A throw abandons the rest of the handler, but guarded itself returns normally, so the code after
// it goes on.
TEST(ConversionErrorTest, GuardStopsTheHandlerAndShowsTheErrorBox) {
    RecordingMessageSink sink;
    bool reachedAfterConversion = false;
    guarded(sink, [&] {
        StrToInt(QStringLiteral("abc"));
        reachedAfterConversion = true;
    });
    // Exceptions from the standard library are shown too, with what() as the text, not just
    // UserError.
    guarded(sink, [] { throw std::runtime_error("File not found"); });
    EXPECT_FALSE(reachedAfterConversion);
    EXPECT_EQ(sink.errors(), (QStringList{QStringLiteral("'abc' is not a valid integer value."),
                                          QStringLiteral("File not found.")}));
    EXPECT_TRUE(sink.messages().isEmpty());
}

// A timer's tick wired with each re-entry choice; a second tick comes while the first tick's
// error box is open (the box's own event loop), as the key poll's timer does.
TEST(WireTest, ATickWhileItsOwnErrorBoxIsOpenRunsOrIsSkipped) {
    for (const WhileErrorShown choice : {WhileErrorShown::Run, WhileErrorShown::Skip}) {
        RecordingMessageSink sink;
        QTimer timer;
        QObject context;
        int runs = 0;
        // The handler throws on each run, so each run ends in an error box and calls whileOpen.
        wire(
            &timer, &QTimer::timeout, &context, sink,
            [&] {
                ++runs;
                StrToInt(QStringLiteral("x"));
            },
            choice);
        // QTimer's timeout is a private signal that cannot be emitted from here, so it is invoked
        // by name. The direct connection runs the handler before tick returns, and the timer never
        // has to be started.
        auto tick = [&] { QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection); };
        int boxesOpen = 0;
        // Plays the part of the box's event loop: the sink calls it while the box counts as open,
        // that is, before the first handler run is over.
        sink.whileOpen = [&](const RecordingMessageSink::Box&) {
            if (++boxesOpen == 1) tick();  // only the first box ticks: no endless recursion
        };

        tick();

        // With Run, the first tick makes run 1 and box 1, the nested tick makes run 2 and box 2,
        // and box 2 does not tick again: 2 and 2. With Skip, the nested tick is dropped: 1 and 1.
        const int expected = choice == WhileErrorShown::Run ? 2 : 1;
        EXPECT_EQ(runs, expected);
        EXPECT_EQ(sink.errors().size(), expected);
        // Once the box is closed the next tick runs again.
        tick();
        // Just one more run for either choice, because boxesOpen is past 1 and the new box causes
        // no nested tick. It also shows that Skip does not stay locked after the box closes.
        EXPECT_EQ(runs, expected + 1);
    }
}

TEST(WireTest, AHandlerStopsBeingCalledWithItsContext) {
    RecordingMessageSink sink;
    QTimer timer;
    int runs = 0;
    {
        // The context lives only in this block. Its destruction ends the connection, so the tick
        // after the block finds no handler, although the timer and the sink are still alive.
        QObject context;
        wire(&timer, &QTimer::timeout, &context, sink, [&] { ++runs; });
        QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
    }
    QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sink.boxes.empty());
}

// ---- key-list line -------------------------------------------------------------------------

TEST(KeyListLineTest, ShowsTheKeyItsCodeAndTheTerminalText) {
    // The glyphs are passed in by the caller: the first stands for the line feed, the second for
    // the carriage return.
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
    // The terminal text is copied as typed: the blank in " 3" stays and "$10" is not turned into
    // 16. Code 0 is kept as a character of its own, since a QString does not end at a null.
    for (const auto& c : cases)
        EXPECT_EQ(keyListLine(c.code, c.terminal, arrows), c.line) << int(c.code);
}

// Only the last character counts, compared with the stop's own code, 46. A letter or '/' is above
// it and gets a stop; '-', ')' and '!' (33) are below it and do not. An empty text stays empty, so
// the rule must check for that before it looks at a last character.
TEST(FullStopRuleTest, AddsAStopOnlyAfterCharactersAboveTheStop) {
    EXPECT_EQ(errorBoxText(QStringLiteral("abc")), QStringLiteral("abc."));
    EXPECT_EQ(errorBoxText(QStringLiteral("done.")), QStringLiteral("done."));
    EXPECT_EQ(errorBoxText(QStringLiteral("x/")), QStringLiteral("x/."));   // '/' is 47
    EXPECT_EQ(errorBoxText(QStringLiteral("(a)")), QStringLiteral("(a)"));  // ')' is 41
    EXPECT_EQ(errorBoxText(QStringLiteral("a-")), QStringLiteral("a-"));    // '-' is 45
    EXPECT_EQ(errorBoxText(QStringLiteral("falhou!")), QStringLiteral("falhou!"));
    EXPECT_EQ(errorBoxText(QStringLiteral("ação")), QStringLiteral("ação."));
    EXPECT_EQ(errorBoxText(QString()), QString());
}

// ---- Windows-1252 ------------------------------------------------------------------------

TEST(Win1252Test, RoundTripsEveryByteAndKnowsTheAccents) {
    // Includes byte 0 and the few bytes to which Windows-1252 assigns no character; these must
    // survive both directions too. Building the string byte by byte keeps the null from cutting it
    // short.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(toWin1252(fromWin1252(all)), all);

    EXPECT_EQ(fromWin1252("\xE7"), QStringLiteral("ç"));
    EXPECT_EQ(toWin1252(QStringLiteral("ç")), std::string("\xE7"));
    // Index 5 is the õ. The cast is needed because char may be signed, and 245 would then read as
    // -11.
    EXPECT_EQ(static_cast<uint8_t>(toWin1252(QStringLiteral("Conexões"))[5]), 245);
    EXPECT_EQ(fromWin1252("\x80"), QString(QChar(0x20AC)));  // the euro sign
    EXPECT_EQ(toWin1252(QStringLiteral("a\u4E2Db")), std::string("a?b"));
    EXPECT_EQ(win1252Char(231), QChar(u'ç'));
}

// ---- housekeeping tick -------------------------------------------------------------------

TEST(HousekeepingTest, ResumesTheListAtTheFifthTickAfterAPause) {
    EstadoGeral e;
    e.MonitorAtivo = false;
    e.ContPausa = 0;
    for (int tick = 1; tick <= 4; ++tick) {
        // Filled again before each tick, because each of the first four ticks empties both texts.
        e.UltimoIP = QStringLiteral("10.0.0.1");
        e.UltimoID = QStringLiteral("7");
        Timer3Timer(e);
        EXPECT_EQ(e.ContPausa, tick);
        EXPECT_FALSE(e.MonitorAtivo) << "tick " << tick;
        EXPECT_TRUE(e.UltimoIP.isEmpty());
        EXPECT_TRUE(e.UltimoID.isEmpty());
    }
    // The count goes from 4 to 5, and that same tick switches the list back on.
    Timer3Timer(e);
    EXPECT_EQ(e.ContPausa, 5);
    EXPECT_TRUE(e.MonitorAtivo);

    // Later ticks change neither, and no longer empty the last slot texts.
    e.UltimoIP = QStringLiteral("10.0.0.1");
    // Once the list is running the count stays at 5. A new pause therefore needs ContPausa set
    // back to 0 along with MonitorAtivo, as at the top of this test, to get its full five ticks.
    for (int tick = 0; tick < 3; ++tick) Timer3Timer(e);
    EXPECT_EQ(e.ContPausa, 5);
    EXPECT_TRUE(e.MonitorAtivo);
    EXPECT_EQ(e.UltimoIP, QStringLiteral("10.0.0.1"));
}

// The count rises by one per tick while the state is Waiting. At 21 nothing has changed yet; the
// tick that brings it to 22 also sets ResultDue, and the count then stops there.
TEST(HousekeepingTest, MakesTheUpgradeResultDueAtTheTwentySecondTick) {
    EstadoGeral e;
    e.MonitorAtivo = true;
    e.EstadoUpgrade = UpgradeState::Waiting;
    e.ContUpgrade = 0;
    for (int tick = 1; tick <= 21; ++tick) Timer3Timer(e);
    EXPECT_EQ(e.ContUpgrade, 21);
    EXPECT_EQ(e.EstadoUpgrade, UpgradeState::Waiting);
    Timer3Timer(e);
    EXPECT_EQ(e.ContUpgrade, 22);
    EXPECT_EQ(e.EstadoUpgrade, UpgradeState::ResultDue);
    for (int tick = 0; tick < 5; ++tick) Timer3Timer(e);
    EXPECT_EQ(e.ContUpgrade, 22);
    EXPECT_EQ(e.EstadoUpgrade, UpgradeState::ResultDue);
    EXPECT_EQ(e.ContPausa, 0);  // the list was never paused
}

// The tick decides by the count and not by the state: at 22 even Idle turns into ResultDue. Code
// that puts the state back to Idle must therefore reset ContUpgrade as well, or the next tick
// makes the result due again.
TEST(HousekeepingTest, ACountAlreadyDueForcesStateTwoWhateverTheState) {
    EstadoGeral e;
    e.MonitorAtivo = true;
    e.EstadoUpgrade = UpgradeState::Idle;
    e.ContUpgrade = 22;
    Timer3Timer(e);
    EXPECT_EQ(e.EstadoUpgrade, UpgradeState::ResultDue);
    EXPECT_EQ(e.ContUpgrade, 22);
}

}  // namespace
}  // namespace zu

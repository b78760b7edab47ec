// The key poll: which terminal each slot is polled with, echo, the list line, failures.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <memory>

#include "console/KeyPanel.h"
#include "tests/console/ConsoleTestUtil.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"
#include "tests/support/TestContext.h"
#include "ui/DefaultButton.h"

using zu::KeyPanel;
using zu::test::boxStrings;
using zu::test::callStrings;
using zu::test::child;
using zu::test::memoLines;

namespace {

// Keys waiting for one terminal, under the number that ZuGet is called with. That is the low byte
// of the slot's text, so keys for a slot "300" are queued under 44.
struct KeyQueue {
    uint8_t terminal;
    std::vector<uint8_t> keys;
};

// The rows fill this by position, so a new or moved field changes the meaning of every row in
// pollTick_data.
struct PollCase {
    std::vector<std::string> slotIds;  // ZuIDInfo text per slot; NTerm is their count
    std::vector<KeyQueue> keys;
    bool echo = true;
    QStringList calls;  // one tick
    QStringList lines;  // MMteclas after the tick
};

// A panel on the shared test context, slots and keys scripted.
struct Poll {
    // The body runs after the panel has been built, so the panel must take NTerm when it polls and
    // not when it is constructed. Slot numbers and their count are held in a uint8_t, which limits
    // a script to 255 slots.
    explicit Poll(const std::vector<std::string>& slotIds = {}) {
        t.estado.NTerm = static_cast<uint8_t>(slotIds.size());
        for (size_t s = 0; s < slotIds.size(); ++s)
            t.link.setSlot(static_cast<uint8_t>(s), "10.0.0." + std::to_string(s), slotIds[s]);
    }
    // One tick of Timer1, as the window's timer runs it: under the guard of the key poll.
    void tick() { zu::test::fire(t.timer1); }
    QGroupBox* box() const { return child<QGroupBox>(t.window, "GBLeDados"); }
    QPlainTextEdit* list() const { return child<QPlainTextEdit>(t.window, "MMteclas"); }
    QCheckBox* echo() const { return child<QCheckBox>(t.window, "CBecoa"); }
    QPushButton* button1() const { return child<QPushButton>(t.window, "Button1"); }

    zu::test::TestContext t;
    KeyPanel panel{&t.window, t.ctx};
};

}  // namespace

// Lets QTest store a PollCase in a data column. It specialises a template, so it stands outside
// the unnamed namespace and before the first use in addColumn.
Q_DECLARE_METATYPE(PollCase)

class KeyPanelTest : public QObject {
    Q_OBJECT

private slots:
    void pollTick_data();
    void pollTick();
    void echoGoesOutBeforeTheLineIsListed();
    void oneKeyPerSlotPerTick();
    void badTerminalTextEndsTheTickWithTheErrorBox();
    void numberBeyond32BitsFails();
    void errorBoxesDoNotPileUp();
    void ticksDuringAnotherHandlersBoxStillPoll();
    void everyKeyCodeKeepsOneLinePerKey();
    void limpaListaEmptiesTheList();
    void enterInTheKeyListBreaksNoLine_data();
    void enterInTheKeyListBreaksNoLine();
    void controlsAsBuilt();
};

// Rules behind the rows: a slot's text is converted to a number and its low byte is polled; an
// empty text reuses the number of the slot before it, starting from 0 in each tick; the list line
// shows the slot's own text, not the number polled.
void KeyPanelTest::pollTick_data() {
    QTest::addColumn<PollCase>("c");
    // The typed parameter is what lets the rows be written as bare braces; operator<< could not
    // deduce PollCase from them.
    auto row = [](const char* name, const PollCase& c) { QTest::newRow(name) << c; };

    row("no slots: no link call", {{}, {}, true, {}, {}});
    row("free slots before a terminal are polled as 0",
        {{"", "", "4"},
         {},
         true,
         {"ZuIDInfo(0)", "ZuGet(0)", "ZuIDInfo(1)", "ZuGet(0)", "ZuIDInfo(2)", "ZuGet(4)"},
         {}});
    // Slot 1 is empty and inherits 4, so both slots draw from the same queue: 65 for the first, 66
    // for the second. The second line ends at "Term.:" because it prints the empty text of slot 1.
    row("a free slot after a terminal is polled with its number",
        {{"4", ""},
         {{4, {65, 66}}},
         true,
         {"ZuIDInfo(0)", "ZuGet(4)", "ZuExibirCaracter(4, 65)", "ZuIDInfo(1)", "ZuGet(4)",
          "ZuExibirCaracter(4, 66)"},
         {"A - chr(65) - Term.:4", "B - chr(66) - Term.:"}});
    // 300 - 256 = 44 is what the link gets, for the poll and for the echo. The line is made from
    // the text and keeps 300.
    row("300 polls and echoes 44 but lists 300",
        {{"300"},
         {{44, {65}}},
         true,
         {"ZuIDInfo(0)", "ZuGet(44)", "ZuExibirCaracter(44, 65)"},
         {"A - chr(65) - Term.:300"}});
    // Length does not count against a number: "0000000300" is still 300 and polls 44, and the
    // zeros stay in the line.
    row("ten digits with leading zeros",
        {{"0000000300", "000000001"},
         {{44, {65}}, {1, {66}}},
         false,
         {"ZuIDInfo(0)", "ZuGet(44)", "ZuIDInfo(1)", "ZuGet(1)"},
         {"A - chr(65) - Term.:0000000300", "B - chr(66) - Term.:000000001"}});
    row("a leading blank is kept in the line",
        {{" 7"},
         {{7, {49}}},
         true,
         {"ZuIDInfo(0)", "ZuGet(7)", "ZuExibirCaracter(7, 49)"},
         {"1 - chr(49) - Term.: 7"}});
    // "$10" is 16, and -1 has the low byte 255. Both lines repeat the text as it was given.
    row("hexadecimal and negative texts take their low byte",
        {{"$10", "-1"},
         {{16, {97}}, {255, {122}}},
         true,
         {"ZuIDInfo(0)", "ZuGet(16)", "ZuExibirCaracter(16, 97)", "ZuIDInfo(1)", "ZuGet(255)",
          "ZuExibirCaracter(255, 122)"},
         {"a - chr(97) - Term.:$10", "z - chr(122) - Term.:-1"}});
    row("echo off lists without sending", {{"7", "9"},
                                           {{7, {65}}, {9, {66}}},
                                           false,
                                           {"ZuIDInfo(0)", "ZuGet(7)", "ZuIDInfo(1)", "ZuGet(9)"},
                                           {"A - chr(65) - Term.:7", "B - chr(66) - Term.:9"}});
    // Code 0 stands for no key, so a real key with that code could not be listed.
    row("key 0 gives no line and no echo",
        {{"7"}, {{7, {0}}}, true, {"ZuIDInfo(0)", "ZuGet(7)"}, {}});
    // The conversion to a character is for the list alone. The echo sends the code as it was read,
    // 231 and 128.
    row("codes above 127 show as Windows-1252",
        {{"7", "8"},
         {{7, {231}}, {8, {128}}},
         true,
         {"ZuIDInfo(0)", "ZuGet(7)", "ZuExibirCaracter(7, 231)", "ZuIDInfo(1)", "ZuGet(8)",
          "ZuExibirCaracter(8, 128)"},
         {QString::fromUtf8("ç - chr(231) - Term.:7"),
          QString::fromUtf8("€ - chr(128) - Term.:8")}});
}

void KeyPanelTest::pollTick() {
    QFETCH(PollCase, c);
    Poll p(c.slotIds);
    for (const auto& q : c.keys) p.t.link.queueKeys(q.terminal, q.keys);
    p.echo()->setChecked(c.echo);

    p.tick();

    QCOMPARE(callStrings(p.t.link), c.calls);
    QCOMPARE(memoLines(p.list()), c.lines);
    QVERIFY(p.t.messages.boxes.empty());
}

// The echo must reach the link while the list is still empty, so the order in the poll is read,
// echo, then list.
void KeyPanelTest::echoGoesOutBeforeTheLineIsListed() {
    Poll p({"7"});
    p.t.link.queueKeys(7, {65});
    QStringList linesAtEcho;
    p.t.link.onCall([&](const zu::LinkCall& call) {
        if (call.op == "ZuExibirCaracter") linesAtEcho = memoLines(p.list());
    });

    p.tick();

    // linesAtEcho starts out empty, so the next comparison would also pass if no echo had been
    // sent. This check rules that out.
    QVERIFY(!p.t.link.calls("ZuExibirCaracter").empty());
    QCOMPARE(linesAtEcho, QStringList{});
    QCOMPARE(memoLines(p.list()), QStringList{"A - chr(65) - Term.:7"});
}

// Three queued keys need three ticks. The fourth tick lists nothing but still polls, which is why
// ZuGet is counted four times.
void KeyPanelTest::oneKeyPerSlotPerTick() {
    Poll p({"7"});
    p.t.link.queueKeys(7, {65, 66, 67});

    p.tick();
    QCOMPARE(memoLines(p.list()), QStringList{"A - chr(65) - Term.:7"});
    p.tick();
    p.tick();
    p.tick();  // nothing left: no fourth line
    QCOMPARE(memoLines(p.list()), (QStringList{"A - chr(65) - Term.:7", "B - chr(66) - Term.:7",
                                               "C - chr(67) - Term.:7"}));
    QCOMPARE(p.t.link.calls("ZuGet").size(), size_t{4});
}

// Two good slots, a bad one, then another good one. The lines of the first two are kept, the bad
// text opens one box, and the key waiting for terminal 5 is not fetched.
void KeyPanelTest::badTerminalTextEndsTheTickWithTheErrorBox() {
    Poll p({"4", "6", "x", "5"});
    p.t.link.queueKeys(4, {65, 66});
    p.t.link.queueKeys(6, {97});
    p.t.link.queueKeys(5, {67});
    QStringList linesAtBox;
    p.t.messages.whileOpen = [&](const zu::RecordingMessageSink::Box&) {
        linesAtBox = memoLines(p.list());
    };

    p.tick();

    // The list ends at ZuIDInfo(2): the text is converted before the poll, so the bad slot gets no
    // ZuGet, not even with the number of the slot before it.
    QCOMPARE(callStrings(p.t.link),
             (QStringList{"ZuIDInfo(0)", "ZuGet(4)", "ZuExibirCaracter(4, 65)", "ZuIDInfo(1)",
                          "ZuGet(6)", "ZuExibirCaracter(6, 97)", "ZuIDInfo(2)"}));
    const QStringList taken{"A - chr(65) - Term.:4", "a - chr(97) - Term.:6"};
    QCOMPARE(memoLines(p.list()), taken);
    QCOMPARE(linesAtBox, taken);  // listed before the box opens
    QCOMPARE(boxStrings(p.t.messages), QStringList{"E:'x' is not a valid integer value."});

    // The next tick starts again at slot 0 and stops at the same slot.
    p.t.link.clearCalls();
    p.tick();
    // Terminal 4 still had 66 waiting and echoes it. Terminal 6 has run empty, so its ZuGet has no
    // echo after it.
    QCOMPARE(callStrings(p.t.link),
             (QStringList{"ZuIDInfo(0)", "ZuGet(4)", "ZuExibirCaracter(4, 66)", "ZuIDInfo(1)",
                          "ZuGet(6)", "ZuIDInfo(2)"}));
    QCOMPARE(p.t.messages.errors().size(), 2);
    QVERIFY(p.t.link.calls("ZuGet").size() == 2);  // slot 3 is never polled
}

// 4294967297 is 2^32 + 1, whose low byte is 1. It must fail in the conversion and not be cut down
// and polled as terminal 1, as 300 is cut down to 44.
void KeyPanelTest::numberBeyond32BitsFails() {
    Poll p({"4294967297"});
    p.tick();
    QCOMPARE(callStrings(p.t.link), QStringList{"ZuIDInfo(0)"});
    QCOMPARE(boxStrings(p.t.messages), QStringList{"E:'4294967297' is not a valid integer value."});
}

// A message box runs its own event loop, so the timer goes on firing while it is open. Those ticks
// must return without polling; otherwise each would fail at slot "x" and open a further box inside
// the first.
void KeyPanelTest::errorBoxesDoNotPileUp() {
    Poll p({"4", "x"});
    p.t.link.queueKeys(4, {65, 66, 67});
    int ticksWhileOpen = 0;
    size_t callsBefore = 0;
    size_t callsAfter = 0;
    p.t.messages.whileOpen = [&](const zu::RecordingMessageSink::Box&) {
        if (ticksWhileOpen > 0) return;  // a pile-up would recurse here; stop it
        ++ticksWhileOpen;
        // Taken inside the box, so it already includes the calls of the tick that failed. The five
        // nested ticks must add nothing to it.
        callsBefore = p.t.link.calls().size();
        for (int i = 0; i < 5; ++i) p.tick();  // the box's own event loop
        callsAfter = p.t.link.calls().size();
    };

    p.tick();

    QCOMPARE(ticksWhileOpen, 1);
    QCOMPARE(p.t.messages.boxes.size(), size_t{1});
    QCOMPARE(callsAfter, callsBefore);  // the held-back ticks did not poll
    QCOMPARE(memoLines(p.list()), QStringList{"A - chr(65) - Term.:4"});

    // Once the box is closed the poll runs again (and fails again at the same slot).
    p.t.messages.whileOpen = nullptr;
    // Shows that the guard is released after a tick that ended in an error. The keys 66 and 67
    // were left alone meanwhile, so B is the next line.
    p.tick();
    QCOMPARE(p.t.messages.boxes.size(), size_t{2});
    QCOMPARE(memoLines(p.list()), (QStringList{"A - chr(65) - Term.:4", "B - chr(66) - Term.:4"}));
}

// Here the box is opened outside a tick, so the guard is free and the poll must go on. Holding
// ticks back whenever some box is open would pass errorBoxesDoNotPileUp but fail here.
void KeyPanelTest::ticksDuringAnotherHandlersBoxStillPoll() {
    Poll p({"7"});
    p.t.link.queueKeys(7, {65});
    p.t.messages.whileOpen = [&](const zu::RecordingMessageSink::Box&) { p.tick(); };

    p.t.messages.showMessage("another handler's message");

    QCOMPARE(memoLines(p.list()), QStringList{"A - chr(65) - Term.:7"});
}

// Control codes must not split a line or vanish from it. With code 0 giving no line, code n stands
// at index n - 1, for example A (65) at index 64.
void KeyPanelTest::everyKeyCodeKeepsOneLinePerKey() {
    Poll p({"7"});
    std::vector<uint8_t> codes;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code <= 255; ++code) codes.push_back(static_cast<uint8_t>(code));
    p.t.link.queueKeys(7, codes);

    // 257 ticks for 256 codes: the last one finds the queue empty and must add no line.
    for (int tick = 0; tick <= 256; ++tick) p.tick();

    const QStringList lines = memoLines(p.list());
    QCOMPARE(lines.size(), 255);  // code 0 gives none
    // Counts the lines a second time from the plain text, which would also show a line break held
    // inside a single text block.
    QCOMPARE(p.list()->toPlainText().split(u'\n').size(), 255);
    for (int code = 1; code <= 255; ++code) {
        const QString suffix = QStringLiteral(" - chr(%1) - Term.:7").arg(code);
        QVERIFY2(lines[code - 1].endsWith(suffix), qPrintable(lines[code - 1]));
        // The suffix plus one: exactly one character stands before it, for control codes as well.
        QCOMPARE(lines[code - 1].size(), suffix.size() + 1);
    }
    // LF and CR: stand-ins that the list's font draws, one for each.
    const QChar lf = lines[9].at(0);
    // Index 12 is code 13, as index 9 above is code 10.
    const QChar cr = lines[12].at(0);
    QVERIFY(lf != cr);
    // Asks the list's own font. A check through QFont could be satisfied by a substitute font that
    // has the character.
    const QRawFont listFont = QRawFont::fromFont(p.list()->font());
    for (QChar c : {lf, cr}) {
        QVERIFY(c.isPrint());
        QVERIFY2(listFont.supportsCharacter(c), qPrintable(QString::number(c.unicode(), 16)));
    }
    QCOMPARE(lines[64], QStringLiteral("A - chr(65) - Term.:7"));
}

// Compares the whole text and not just a line count, so a line break left over from clearing would
// show up before "B".
void KeyPanelTest::limpaListaEmptiesTheList() {
    Poll p({"7"});
    p.t.link.queueKeys(7, {65, 66});
    p.tick();
    QCOMPARE(memoLines(p.list()).size(), 1);

    p.button1()->click();
    QCOMPARE(p.list()->toPlainText(), QString());

    // The next key is the first line again, not below an empty one.
    p.tick();
    QCOMPARE(p.list()->toPlainText(), QStringLiteral("B - chr(66) - Term.:7"));
}

void KeyPanelTest::enterInTheKeyListBreaksNoLine_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("pressed");
    const auto row = [](const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers,
                        bool pressed) {
        QTest::newRow(name) << int(key) << int(modifiers) << pressed;
    };
    // Only an Enter with no modifier presses the default button; none breaks a line.
    row("Enter", Qt::Key_Return, Qt::NoModifier, true);
    // Keypad keys carry KeypadModifier by themselves, so it must not count as a modifier when the
    // default button is considered.
    row("keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true);
    row("Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, false);
    row("Shift+keypad Enter", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, false);
    row("Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, false);
    row("Alt+Enter", Qt::Key_Return, Qt::AltModifier, false);
    row("Ctrl+Shift+keypad Enter", Qt::Key_Enter,
        Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier, false);
}

// The key goes to the list, which is editable and would normally take Enter as a new line. The
// default button is installed on the window, so the press has to get from the list to it without
// changing the text.
void KeyPanelTest::enterInTheKeyListBreaksNoLine() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, pressed);
    Poll p;
    // The window is the parent and deletes the button, so the test does not.
    auto* BtIniciar = new QPushButton("Iniciar Sistema", &p.t.window);
    int presses = 0;
    connect(BtIniciar, &QPushButton::clicked, [&] { ++presses; });
    zu::ui::DefaultButton::install(&p.t.window, BtIniciar);
    p.list()->setPlainText("abc");
    // With the cursor at the end, a stray break would give "abc" plus a new line, and the "d"
    // typed later lands after the "c".
    p.list()->moveCursor(QTextCursor::End);

    QTest::keyClick(p.list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(presses, pressed ? 1 : 0);
    QCOMPARE(p.list()->toPlainText(), QStringLiteral("abc"));

    // With the default button disabled even a plain Enter breaks no line.
    BtIniciar->setEnabled(false);
    QTest::keyClick(p.list(), Qt::Key_Return);
    QCOMPARE(p.list()->toPlainText(), QStringLiteral("abc"));
    // Other keys still type.
    QTest::keyClick(p.list(), Qt::Key_D);
    QCOMPARE(p.list()->toPlainText(), QStringLiteral("abcd"));
}

void KeyPanelTest::controlsAsBuilt() {
    Poll p;
    // The list the other panels empty through the context is this one.
    p.list()->setPlainText("x");
    // The context's clearKeyList must reach this very list, since the other panels empty it that
    // way without knowing the key panel.
    p.t.ctx.clearKeyList();
    QCOMPARE(p.list()->toPlainText(), QString());
    QCOMPARE(p.box()->parentWidget(), &p.t.window);
    QCOMPARE(p.box()->title(), QStringLiteral("Dados enviados pelo Terminal"));
    QCOMPARE(p.box()->geometry(), QRect(19, 213, 384, 116));
    QCOMPARE(p.list()->geometry(), QRect(3, 16, 230, 91));
    QCOMPARE(p.list()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(!p.list()->isReadOnly());
    QCOMPARE(p.list()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const QPalette& palette = p.list()->palette();
    // Equal colours in both groups keep a selection looking the same when the window is not the
    // active one.
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::Highlight),
             palette.color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(p.list()->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(p.echo()->text(), QStringLiteral("Ecoa no Display"));
    QVERIFY(p.echo()->isChecked());
    QCOMPARE(p.button1()->text(), QStringLiteral("Limpa Lista"));
    QCOMPARE(p.button1()->parentWidget(), p.box());
}

ZU_QTEST_MAIN(KeyPanelTest)
#include "KeyPanelTest.moc"

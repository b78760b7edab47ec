// Link start/stop and the connected-terminal list, against the recording fake link.
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <utility>

#include "console/ConsoleTab.h"
#include "console/LinkPanel.h"
#include "tests/console/ConsoleTestUtil.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"
#include "tests/support/TestContext.h"
#include "ui/Fonts.h"

using zu::LinkCall;
using zu::test::callStrings;
using zu::test::child;
using zu::test::TestContext;

namespace {

// Fixture for one test: a console tab wired to the fake link and the recorded context. The member
// order matters, because tab needs t.window as its parent and console needs both tab and t.ctx.
// The window owns tab and deletes it with itself. The accessors look the controls up by object
// name at each call.
struct Panel {
    TestContext t;
    QWidget* tab = new QWidget(&t.window);
    zu::ConsoleTab* console = new zu::ConsoleTab(tab, t.ctx);

    QLineEdit* edit(const char* name) { return child<QLineEdit>(*tab, name); }
    QPushButton* button() { return child<QPushButton>(*tab, "BtIniciar"); }
    QListWidget* list() { return child<QListWidget>(*tab, "LBStatus"); }
    QPlainTextEdit* keyList() { return child<QPlainTextEdit>(*tab, "MMteclas"); }
    // Reads the widget as it stands and refreshes nothing; a test has to fire timer2 first to see
    // new slot data.
    QStringList lines() {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i) out << list()->item(i)->text();
        return out;
    }
    // Started with the fake's link open and the given slot count.
    void start(uint8_t slotCount) {
        // Must come before the click, because the start asks the link for its slot count during
        // the press.
        t.link.setNterm(slotCount);
        button()->click();
        // Drops the ConfigZu and ZuNterm calls of the start, so a test compares only the calls it
        // causes itself.
        t.link.clearCalls();
    }
};

}  // namespace

// Each test builds its own Panel, sets what the fake link will answer, then presses the button or
// fires timer2, and compares the recorded calls with the controls and the shared state. Exact call
// lists are compared in many places, so an extra or reordered link call in the panel fails here
// even when the screen looks the same.
class LinkPanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { zu::ui::applyLook(); }

    void sharesItsControlsThroughTheContext() {
        Panel p;
        // What the main window hands the other tabs: VCon's text and the two lists.
        p.edit("VCon")->setText("12");
        QCOMPARE(p.console->terminalText(), QStringLiteral("12"));
        p.list()->addItem("10.0.0.1    TM1");
        p.console->clearTerminalList();
        QCOMPARE(p.list()->count(), 0);
        p.keyList()->setPlainText("A - chr(65) - Term.:1");
        p.console->clearKeyList();
        QVERIFY(p.keyList()->toPlainText().isEmpty());
        QVERIFY(p.t.link.calls().empty());  // nothing touches the link before the press
    }

    void startOpensTheLinkAndEnablesBothTimers() {
        Panel p;
        p.t.link.setNterm(12);
        // Preset to the opposite of what is expected, so the check below shows that the start
        // clears it. Were it left set, the first terminal of a new session would not be selected.
        p.t.estado.TermAutoSel = true;
        p.button()->click();
        QCOMPARE(p.button()->text(), QString("Sair Sistema"));
        // The slot count is asked for only after the open, and no slot is read during the press
        // itself.
        QCOMPARE(callStrings(p.t.link), (QStringList{"ConfigZu(0, 0)", "ZuNterm()"}));
        QCOMPARE(int(p.t.estado.NTerm), 12);
        QVERIFY(p.t.timer1.isActive());
        QVERIFY(p.t.timer2.isActive());
        QVERIFY(!p.t.estado.TermAutoSel);
        QVERIFY(p.t.estado.MonitorAtivo);
        QVERIFY(p.t.messages.boxes.empty());
        QCOMPARE(p.t.closeCalls, 0);
    }

    void failedOpenShowsTheMessageAndStaysStarted() {
        Panel p;
        // A result of 0 from ConfigZu is the failure case. The slot count of 12 is there to be
        // ignored: NTerm staying 0 shows that the panel did not ask for it.
        p.t.link.setConfigResult(0);
        p.t.link.setNterm(12);
        p.button()->click();
        QCOMPARE(p.t.messages.messages(), QStringList{"ERRO abertura dll"});
        // The failure goes out as a plain message and not as an error box, so its text gets no
        // full stop.
        QVERIFY(p.t.messages.errors().isEmpty());
        QCOMPARE(p.button()->text(), QString("Sair Sistema"));
        QCOMPARE(p.t.link.callNames(), std::vector<std::string>{"ConfigZu"});
        QCOMPARE(int(p.t.estado.NTerm), 0);
        QVERIFY(p.t.timer1.isActive() && p.t.timer2.isActive());

        // The refresh goes on over no slots and still shows the connection count.
        p.t.link.setAtv("0");
        zu::test::fire(p.t.timer2);
        QCOMPARE(p.t.link.callNames(), (std::vector<std::string>{"ConfigZu", "ZuATVInfo"}));

        // The next press takes the stop path although the link never opened.
        p.t.link.clearCalls();
        p.button()->click();
        QCOMPARE(p.t.link.callNames(), std::vector<std::string>{"ZuClose"});
        QCOMPARE(p.t.pauses, std::vector<int>{50});
        QCOMPARE(p.t.closeCalls, 1);
    }

    void stopEmptiesTheListsClosesPausesThenClosesTheWindow() {
        Panel p;
        p.start(4);
        p.list()->addItem("10.0.0.1    TM1");
        p.keyList()->setPlainText("A - chr(65) - Term.:1");
        // Checked at the moment each step happens, so the order is part of the test.
        bool emptiedBeforeClose = false;
        // A value that no passing run leaves behind: reading 0 later proves that ZuClose really
        // was called and that no pause came before it.
        size_t pausesAtClose = 99;
        p.t.link.onCall([&](const LinkCall& c) {
            // The hook runs inside each link call, while the panel is still in the middle of its
            // stop path; the other operations are of no interest here.
            if (c.op != "ZuClose") return;
            emptiedBeforeClose = p.list()->count() == 0 && p.keyList()->toPlainText().isEmpty();
            pausesAtClose = p.t.pauses.size();
        });
        QString captionAtWindowClose;
        std::vector<int> pausesAtWindowClose;
        // Replaced after the panel was built, so the panel has to reach the function through the
        // context when it closes, not through a copy taken earlier. The replacement counts
        // closeCalls itself, since the function it displaces no longer runs.
        p.t.ctx.closeMainWindow = [&] {
            captionAtWindowClose = p.button()->text();
            pausesAtWindowClose = p.t.pauses;
            ++p.t.closeCalls;
        };
        p.button()->click();
        QVERIFY(emptiedBeforeClose);
        QCOMPARE(pausesAtClose, size_t(0));
        // Zero pauses at ZuClose and one of 50 here fix the order: empty the lists, close the
        // link, pause, close the window.
        QCOMPARE(pausesAtWindowClose, std::vector<int>{50});
        QCOMPARE(captionAtWindowClose, QString("Iniciar Sistema"));
        QCOMPARE(p.t.closeCalls, 1);
        QCOMPARE(p.t.link.callNames(), std::vector<std::string>{"ZuClose"});
    }

    void refreshWithNoSlotsOnlyAsksForTheConnectionCount() {
        Panel p;
        p.start(0);
        p.t.link.setAtv("3");
        zu::test::fire(p.t.timer2);
        QCOMPARE(callStrings(p.t.link), QStringList{"ZuATVInfo()"});
        QCOMPARE(p.edit("VConexao")->text(), QString("3"));
        QVERIFY(p.lines().isEmpty());
        // A second, different count shows that the edit is rewritten at each running tick and not
        // just at the first.
        p.t.link.setAtv("4");
        zu::test::fire(p.t.timer2);
        QCOMPARE(p.edit("VConexao")->text(), QString("4"));
    }

    void pausedRefreshEmptiesTheListAndCallsNothing() {
        Panel p;
        p.start(4);
        p.t.link.setSlot(0, "10.0.0.1", "1");
        p.t.link.setAtv("1");
        // One normal tick first, so there is a line to remove and a count of 1 to keep.
        zu::test::fire(p.t.timer2);
        QCOMPARE(p.edit("VConexao")->text(), QString("1"));
        p.t.link.clearCalls();

        p.t.estado.MonitorAtivo = false;
        p.t.link.setAtv("9");
        zu::test::fire(p.t.timer2);
        QVERIFY(p.lines().isEmpty());
        QVERIFY(p.t.link.calls().empty());
        // Still 1 and not 9: a paused tick does not ask the link for the count, so the old text
        // stays.
        QCOMPARE(p.edit("VConexao")->text(), QString("1"));
        QVERIFY(p.t.estado.UltimoIP.isEmpty());
        QVERIFY(p.t.estado.UltimoID.isEmpty());
    }

    void refreshVisitsEverySlotInOrder() {
        Panel p;
        p.start(3);
        p.t.link.setSlot(1, "10.0.0.2", "2");
        zu::test::fire(p.t.timer2);
        // Each slot is asked for its IP and then its ID. ZuPorta appears once, right after slot 1
        // gives a number, because that is when the automatic selection happens. The connection
        // count comes last, after all three slots.
        QCOMPARE(callStrings(p.t.link),
                 (QStringList{"ZuIPInfo(0)", "ZuIDInfo(0)", "ZuIPInfo(1)", "ZuIDInfo(1)",
                              "ZuPorta()", "ZuIPInfo(2)", "ZuIDInfo(2)", "ZuATVInfo()"}));
        // The last slot visited leaves its (empty) texts behind.
        QVERIFY(p.t.estado.UltimoIP.isEmpty());
        QVERIFY(p.t.estado.UltimoID.isEmpty());
    }

    void slotWithIpButNoNumberGivesALineButNoSelection() {
        Panel p;
        p.start(2);
        p.t.link.setSlot(0, "192.168.0.10", "");
        zu::test::fire(p.t.timer2);
        // The line is the IP, four blanks, TM and the number, so an empty number still leaves the
        // TM.
        QCOMPARE(p.lines(), QStringList{"192.168.0.10    TM"});
        QVERIFY(p.edit("VCon")->text().isEmpty());
        QCOMPARE(p.edit("VPorta")->text(), QString("1001"));
        // With no number nothing was selected, so the automatic selection stays open for a later
        // slot or tick.
        QVERIFY(!p.t.estado.TermAutoSel);
    }

    void slotWithNumberButNoIpSelectsWithoutALine() {
        Panel p;
        p.start(2);
        // The selection looks at the number and the line at the IP, each without regard to the
        // other.
        p.t.link.setSlot(0, "", "7");
        p.t.link.setPorta("5001");
        zu::test::fire(p.t.timer2);
        QVERIFY(p.lines().isEmpty());
        QCOMPARE(p.edit("VCon")->text(), QString("7"));
        QCOMPARE(p.edit("VPorta")->text(), QString("5001"));
        QVERIFY(p.t.estado.TermAutoSel);
    }

    void twoTerminalsListInSlotOrderAndTheLowestIsSelectedOnce() {
        Panel p;
        p.start(8);
        // Slot 5 is filled before slot 3, so the order of the lines can only come from the slot
        // index.
        p.t.link.setSlot(5, "10.0.0.55", "12");
        // The literal is split because a hex escape takes every hex digit that follows: written in
        // one piece, the 9 would become part of the escape.
        p.t.link.setSlot(3, "10.0.0.33",
                         "\xE7"
                         "9");  // texts arrive as Windows-1252
        zu::test::fire(p.t.timer2);
        QCOMPARE(p.lines(),
                 (QStringList{QString::fromUtf8("10.0.0.33    TMç9"), "10.0.0.55    TM12"}));
        QCOMPARE(p.edit("VCon")->text(), QString::fromUtf8("ç9"));
        QCOMPARE(p.t.link.calls("ZuPorta").size(), size_t(1));
        QCOMPARE(p.t.estado.UltimoIP, QString());  // slot 7 was visited last

        // A line the user selects is gone at the next tick; the selection is not repeated.
        p.list()->setCurrentRow(1);
        // Frees the slot of the terminal that was selected. Its number stays in VCon, and the
        // terminal in slot 5 does not take its place.
        p.t.link.setSlot(3, "", "");
        zu::test::fire(p.t.timer2);
        QCOMPARE(p.lines(), QStringList{"10.0.0.55    TM12"});
        // The list is rebuilt at each tick, so the current row is lost even though the selected
        // line's text is still present.
        QCOMPARE(p.list()->currentRow(), -1);
        QCOMPARE(p.edit("VCon")->text(), QString::fromUtf8("ç9"));
        QCOMPARE(p.t.link.calls("ZuPorta").size(), size_t(1));
    }

    void typedNumberIsOverwrittenOnlyBeforeTheAutomaticSelection() {
        Panel p;
        p.start(2);
        // With both slots empty the typed 99 survives the tick. The first number found replaces it
        // with 4, and from then on a typed 42 is left alone.
        p.edit("VCon")->setText("99");
        zu::test::fire(p.t.timer2);  // nobody there yet
        QCOMPARE(p.edit("VCon")->text(), QString("99"));
        p.t.link.setSlot(1, "10.0.0.4", "4");
        zu::test::fire(p.t.timer2);
        QCOMPARE(p.edit("VCon")->text(), QString("4"));
        p.edit("VCon")->setText("42");
        zu::test::fire(p.t.timer2);
        QCOMPARE(p.edit("VCon")->text(), QString("42"));
    }

    void timer2TicksRefreshTheList() {
        Panel p;
        p.start(1);
        p.t.link.setSlot(0, "10.0.0.9", "9");
        // The other tests fire the tick by hand; this one lets the timer run in the event loop,
        // with a 1 ms interval to keep the wait short.
        p.t.timer2.setInterval(1);
        p.t.timer2.start();
        QTRY_COMPARE(p.lines(), QStringList{"10.0.0.9    TM9"});
    }

    void enterInANonButtonControlPressesBtIniciar() {
        Panel p;
        p.t.link.setNterm(1);
        // The key goes to the edit, not to the button, and still starts the system.
        QTest::keyClick(p.edit("VCon"), Qt::Key_Return);
        QCOMPARE(p.button()->text(), QString("Sair Sistema"));
        QCOMPARE(p.t.link.callNames(), (std::vector<std::string>{"ConfigZu", "ZuNterm"}));

        // With a modifier (Shift too) Enter is left to the control.
        const std::pair<Qt::Key, Qt::KeyboardModifiers> modified[] = {
            {Qt::Key_Return, Qt::ShiftModifier},
            {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier},
            {Qt::Key_Return, Qt::ControlModifier},
            {Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier},
        };
        // Eight presses in all, four in the edit and four in the list. The system is already
        // started, so if one of them reached the button it would take the stop path and closeCalls
        // would not be 0.
        for (const auto& [key, modifiers] : modified) {
            QTest::keyClick(p.edit("VCon"), key, modifiers);
            QTest::keyClick(p.list(), key, modifiers);
        }
        QCOMPARE(p.t.closeCalls, 0);

        // After the start the keypad Enter in the list ends the program.
        QTest::keyClick(p.list(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(p.t.closeCalls, 1);
        QCOMPARE(p.t.link.callNames(),
                 (std::vector<std::string>{"ConfigZu", "ZuNterm", "ZuClose"}));
    }

    void tabOrderRunsThroughTheGroups() {
        Panel p;
        // Inside "Dados do Terminal": VPorta, VCon, BtIniciar; then on to the list group.
        QWidget* vPorta = p.edit("VPorta");
        QCOMPARE(vPorta->nextInFocusChain(), p.edit("VCon"));
        QCOMPARE(p.edit("VCon")->nextInFocusChain(), static_cast<QWidget*>(p.button()));
        // The focus chain also holds widgets that Tab does not stop at, so they are skipped until
        // one accepts Tab focus.
        QWidget* w = p.button()->nextInFocusChain();
        while (w && !(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
        QVERIFY(child(*p.tab, "GBLeDados")->isAncestorOf(w));
    }
};

ZU_QTEST_MAIN(LinkPanelTest)
#include "LinkPanelTest.moc"

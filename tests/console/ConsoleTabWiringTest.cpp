// The key, display and interface panels inside the whole tab: Timer1 drives the key poll
// through the handler guard, and Enter in the key list presses "Iniciar Sistema".
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "console/ConsoleTab.h"
#include "tests/console/ConsoleTestUtil.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"
#include "tests/support/TestContext.h"

using zu::test::child;
using zu::test::memoLines;

namespace {

QPlainTextEdit* keyList(QWidget& window) {
    return child<QGroupBox>(window, "GBLeDados")->findChild<QPlainTextEdit*>("MMteclas");
}

}  // namespace

class ConsoleTabWiringTest : public QObject {
    Q_OBJECT

private slots:
    void tabBuildsEveryPanel();
    void timer1DrivesTheKeyPoll();
    void enterInTheKeyListPressesIniciarSistema();
};

void ConsoleTabWiringTest::tabBuildsEveryPanel() {
    zu::test::TestContext t;
    zu::ConsoleTab tab(&t.window, t.ctx);
    for (const char* name :
         {"GBLeDados", "GBDisplay", "GBCursor", "GBEnviaTxt", "GBAciona", "GBbalaca"}) {
        QVERIFY2(t.window.findChild<QGroupBox*>(name), name);
    }
    // The key list that the main window empties through the tab is the key panel's.
    keyList(t.window)->setPlainText("A - chr(65) - Term.:1");
    tab.clearKeyList();
    QVERIFY(keyList(t.window)->toPlainText().isEmpty());
}

void ConsoleTabWiringTest::timer1DrivesTheKeyPoll() {
    zu::test::TestContext t;
    zu::ConsoleTab tab(&t.window, t.ctx);
    t.estado.NTerm = 2;
    t.link.setSlot(0, "10.0.0.1", "7");
    t.link.setSlot(1, "10.0.0.2", "bad");
    t.link.queueKeys(7, {65});

    t.timer1.start(1);
    QTRY_VERIFY(!t.messages.boxes.empty());
    t.timer1.stop();

    QCOMPARE(memoLines(keyList(t.window)).value(0), QStringLiteral("A - chr(65) - Term.:7"));
    // A failing tick reaches the error box and nothing escapes into the event loop.
    QCOMPARE(t.messages.boxes.front().text, QStringLiteral("'bad' is not a valid integer value."));
}

void ConsoleTabWiringTest::enterInTheKeyListPressesIniciarSistema() {
    zu::test::TestContext t;
    zu::ConsoleTab tab(&t.window, t.ctx);
    QPlainTextEdit* memo = keyList(t.window);
    memo->setPlainText("abc");

    QTest::keyClick(memo, Qt::Key_Return);

    QCOMPARE(memo->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(t.link.calls("ConfigZu").size(), size_t{1});
    QCOMPARE(child<QPushButton>(t.window, "BtIniciar")->text(), QStringLiteral("Sair Sistema"));
}

ZU_QTEST_MAIN(ConsoleTabWiringTest)
#include "ConsoleTabWiringTest.moc"

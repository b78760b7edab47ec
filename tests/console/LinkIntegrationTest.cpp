// The link panel over the real link library and two emulated terminals on 127.0.0.1.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "console/LinkPanel.h"
#include "core/AppContext.h"
#include "emulator/Emulator.h"
#include "link/ZuCommLink.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"
#include "tests/support/TestContext.h"

using zu::test::child;

// Runs one whole session over real sockets: the panel opens the link, two emulated terminals
// connect one after the other, the panel's list and edits are read, and a second press of the same
// button closes everything. The environment is set in initTestCase, before any link exists. Both
// timers are stopped after the start, so the list changes only when the test itself asks for a
// refresh.
class LinkIntegrationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The library listens where the system puts it, on the loopback address only.
        qputenv("ZUCOMM_PORT", "0");
        qputenv("ZUCOMM_BIND", "127.0.0.1");
        qputenv("ZUCOMM_SLOTS", "8");
    }

    void twoTerminalsAppearInSlotOrderAndFillTheNumberAndPort() {
        zu::EstadoGeral estado;
        zu::ZuCommLink link;
        zu::RecordingMessageSink messages;
        QWidget tab;
        QTimer timer1, timer2;
        int closeCalls = 0;
        zu::AppContext ctx{estado, link, messages};
        ctx.Timer1 = &timer1;
        ctx.Timer2 = &timer2;
        ctx.pauseMs = [](int) {};
        ctx.closeMainWindow = [&] { ++closeCalls; };
        zu::LinkPanel panel(&tab, ctx);
        auto* list = child<QListWidget>(tab, "LBStatus");
        auto* vcon = child<QLineEdit>(tab, "VCon");
        auto* vporta = child<QLineEdit>(tab, "VPorta");
        auto* vconexao = child<QLineEdit>(tab, "VConexao");
        auto* iniciar = child<QPushButton>(tab, "BtIniciar");
        timer1.stop();

        iniciar->click();
        QVERIFY2(messages.boxes.empty(), "the link did not open");
        // 8 is the value put in ZUCOMM_SLOTS, so the setting reached the library and came back as
        // the slot count.
        QCOMPARE(int(estado.NTerm), 8);
        timer1.stop();  // no key poll here; the list refresh is driven below
        timer2.stop();
        const QString port = QString::fromStdString(link.ZuPorta());
        bool ok = false;
        const int portNumber = port.toInt(&ok);
        // VPorta reads 1001 until a terminal is selected, so a port other than that makes the
        // later VPorta check prove the panel wrote it.
        QVERIFY(ok && portNumber > 0 && portNumber != 1001);

        // Each call refreshes first, so QTRY_COMPARE, which evaluates its expression again and
        // again while events run, sees a terminal as soon as it is there.
        auto lines = [&] {
            panel.StatusAtualiza();
            QStringList out;
            for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
            return out;
        };
        zu::emu::Emulator emu;
        zu::emu::TerminalOptions first;
        first.number = 7;
        first.port = static_cast<uint16_t>(portNumber);
        emu.add(first);
        QTRY_COMPARE(lines().size(), 1);
        zu::emu::TerminalOptions second = first;
        second.number = 3;
        // Added only once the first is listed, so the connection order is fixed. Number 7 comes
        // before number 3, which shows that the list does not sort by number.
        emu.add(second);
        QTRY_COMPARE(lines().size(), 2);

        QCOMPARE(lines(), (QStringList{"127.0.0.1    TM7", "127.0.0.1    TM3"}));
        QCOMPARE(vcon->text(), QString("7"));
        QCOMPARE(vporta->text(), port);
        QCOMPARE(vconexao->text(), QString("2"));

        // The stop path closes the link; the window's close event closes it again.
        iniciar->click();
        QCOMPARE(closeCalls, 1);
        link.ZuClose();
        QTRY_VERIFY(lines().isEmpty());
    }
};

ZU_QTEST_MAIN(LinkIntegrationTest)
#include "LinkIntegrationTest.moc"

// The window over an emulated terminal connected to the real link library on 127.0.0.1:
// clicks and PC keys reach the host, and what the host sends shows up in the window
// (through the change listener's hand-off to the GUI thread).
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "emulator/Emulator.h"
#include "emulator/window/KeypadWidget.h"
#include "emulator/window/LcdDisplay.h"
#include "emulator/window/StatusLed.h"
#include "emulator/window/TerminalWindow.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"
#include "zucomm/zucomm.h"

using namespace zu::emu;
using zu::test::child;

namespace {

constexpr uint8_t kNumber = 9;

// The next keys the host gets from the terminal, waiting up to a few seconds for them.
std::string hostKeys(size_t count) {
    std::string keys;
    const auto taken = [&] {
        while (keys.size() < count) {
            const uint8_t key = ZuGet(kNumber);
            if (key == 0) return false;
            keys += static_cast<char>(key);
        }
        return true;
    };
    if (!QTest::qWaitFor(taken, 5000)) qWarning("only %zu of %zu keys came", keys.size(), count);
    return keys;
}

uint16_t linkPort() {
    ZuText text{};
    ZuPorta(text);
    return static_cast<uint16_t>(
        QByteArray(reinterpret_cast<const char*>(text + 1), text[0]).toInt());
}

}  // namespace

class TerminalWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qputenv("ZUCOMM_PORT", "0");
        qputenv("ZUCOMM_BIND", "127.0.0.1");
        qputenv("ZUCOMM_SLOTS", "4");
        QVERIFY(ConfigZu(0, 0) != 0);
        QVERIFY(linkPort() != 0);
    }

    void cleanupTestCase() { ZuClose(); }

    void keysClickedTypedAndScannedReachTheHost() {
        Emulator emulator;
        TerminalOptions options;
        options.number = kNumber;
        options.keyboard = Keyboard::Keys20;
        options.port = linkPort();
        TerminalWindow window(emulator.add(options));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.stateText().contains("Conectado no slot"), 5000);

        QTest::mouseClick(child<QPushButton>(window, "Key_5"), Qt::LeftButton);
        QCOMPARE(hostKeys(1), std::string("5"));

        // The default record gives F1 code 129 and Fn 128 (F5 on the PC).
        window.setFocus();
        QTest::keyClick(&window, Qt::Key_7);
        QTest::keyClick(&window, Qt::Key_F1);
        QTest::keyClick(&window, Qt::Key_F5);
        QTest::keyClick(&window, Qt::Key_Return);
        QTest::keyClick(&window, Qt::Key_A);  // no letters on this keypad: nothing goes out
        QCOMPARE(hostKeys(4), std::string("7\x81\x80\r"));

        auto* barcode = child<QLineEdit>(window, "BarcodeEdit");
        barcode->setText("7891234");
        QTest::mouseClick(child<QPushButton>(window, "BarcodeSend"), Qt::LeftButton);
        QCOMPARE(hostKeys(7), std::string("7891234"));
        QVERIFY(barcode->text().isEmpty());

        // While waiting for firmware the keypad sends nothing.
        window.setFirmwareMode(true);
        QVERIFY(window.display()->lineText(0).startsWith("CARGA FIRMWARE"));
        QTest::keyClick(&window, Qt::Key_1);
        window.setFirmwareMode(false);
        QTest::keyClick(&window, Qt::Key_2);
        QCOMPARE(hostKeys(1), std::string("2"));
    }

    void whatTheHostSendsShowsInTheWindow() {
        Emulator emulator;
        TerminalOptions options;
        options.number = kNumber;
        options.display = zu::emu::Display::D20x4;
        options.port = linkPort();
        TerminalWindow window(emulator.add(options));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.stateText().contains("Conectado no slot"), 5000);
        QCOMPARE(window.display()->rows(), 4);
        QCOMPARE(window.display()->columns(), 20);

        ZuApagarTela(kNumber);
        ZuPosicao(kNumber, 2, 3);
        ZuExibirTexto(kNumber, "Ola host");
        QTRY_COMPARE_WITH_TIMEOUT(window.display()->lineText(2), QString("   Ola host         "),
                                  5000);
        QCOMPARE(window.display()->snapshot().cursorColumn, 11);
        // The default record asks for a fixed cursor.
        QCOMPARE(window.display()->snapshot().cursor, CursorStyle::Fixed);

        ZuAciona(kNumber, 51);
        auto* led = child<StatusLed>(window, "ActuationLed");
        QTRY_VERIFY_WITH_TIMEOUT(led->isOn(), 5000);

        const uint8_t bytes[] = {'O', 'K', '\r', '\n'};
        ZuSerial(kNumber, bytes, 4);
        auto* serial = child<QPlainTextEdit>(window, "SerialLog");
        QTRY_VERIFY_WITH_TIMEOUT(serial->toPlainText().contains("4F 4B 0D 0A"), 5000);
        QVERIFY(serial->toPlainText().contains("|OK..|"));
        ZuSerial(kNumber, bytes, 2);
        QTRY_COMPARE_WITH_TIMEOUT(serial->toPlainText().count("|OK"), 2, 5000);

        auto* record = child<QPlainTextEdit>(window, "RecordText");
        QVERIFY(record->toPlainText().contains("Display: 20x4"));
        QVERIFY(record->toPlainText().contains("nenhuma"));
    }
};

ZU_QTEST_MAIN(TerminalWindowTest)
#include "TerminalWindowTest.moc"

// The console panels against the real link library and emulated terminals on 127.0.0.1.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "console/DisplayPanel.h"
#include "console/InterfacePanel.h"
#include "console/KeyPanel.h"
#include "core/AppContext.h"
#include "emulator/Emulator.h"
#include "link/ZuCommLink.h"
#include "tests/console/ConsoleTestUtil.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/TestContext.h"
#include "ui/RadioGroup.h"

using zu::test::memoLines;

class ConsoleEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void keyIsListedAndEchoedToItsTerminal();
    void keysFromTwoTerminalsAreListedByTheirNumbers();
    void keysWaitingWhenTheConnectionDropsAreStillListed();
    void displayTextClearAndCursor();
    void serialTextWithLineEnd();
    void parallelText();
    void actuationSwitchesOnAndOff();
    void scaleQueryReachesTheScale();

private:
    zu::emu::Terminal& terminal(int number);

    zu::EstadoGeral m_estado;
    zu::ZuCommLink m_link;
    zu::RecordingMessageSink m_messages;
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_VCon = nullptr;
    std::unique_ptr<zu::AppContext> m_ctx;
    zu::KeyPanel* m_keys = nullptr;
    zu::DisplayPanel* m_display = nullptr;
    zu::InterfacePanel* m_interface = nullptr;
    uint16_t m_port = 0;
    std::unique_ptr<zu::emu::Emulator> m_emulator;
};

void ConsoleEndToEndTest::initTestCase() {
    // The link listens on a port the system assigns, on the loopback address only.
    qputenv("ZUCOMM_PORT", "0");
    qputenv("ZUCOMM_BIND", "127.0.0.1");
    QVERIFY(m_link.ConfigZu(0, 0) != 0);
    m_estado.NTerm = m_link.ZuNterm();
    QVERIFY(m_estado.NTerm > 0);
    m_port = static_cast<uint16_t>(std::stoi(m_link.ZuPorta()));
    QVERIFY(m_port != 0);

    m_window = std::make_unique<QWidget>();
    m_VCon = new QLineEdit(m_window.get());
    m_ctx = std::make_unique<zu::AppContext>(zu::AppContext{m_estado, m_link, m_messages});
    m_ctx->terminalText = [this] { return m_VCon->text(); };
    m_keys = new zu::KeyPanel(m_window.get(), *m_ctx);
    m_display = new zu::DisplayPanel(m_window.get(), *m_ctx);
    m_interface = new zu::InterfacePanel(m_window.get(), *m_ctx);
    m_emulator = std::make_unique<zu::emu::Emulator>();
}

void ConsoleEndToEndTest::cleanupTestCase() {
    m_emulator.reset();
    m_link.ZuClose();
    m_window.reset();
}

void ConsoleEndToEndTest::init() { m_messages.boxes.clear(); }

zu::emu::Terminal& ConsoleEndToEndTest::terminal(int number) {
    for (auto* t : m_emulator->terminals())
        if (t->number() == number) return *t;
    zu::emu::TerminalOptions options;
    options.number = number;
    options.display = zu::emu::Display::D40x2;
    options.port = m_port;
    zu::emu::Terminal& t = m_emulator->add(options);
    // Connected on both sides: the terminal is welcomed and its slot names it.
    const std::string id = std::to_string(number);
    const bool listed = QTest::qWaitFor(
        [&] {
            if (t.state() != zu::emu::TerminalLinkState::Connected) return false;
            for (unsigned s = 0; s < m_estado.NTerm; ++s)
                if (m_link.ZuIDInfo(static_cast<uint8_t>(s)) == id) return true;
            return false;
        },
        20000);  // generous: sanitizer builds on a loaded machine connect slowly
    if (!listed) qWarning("terminal %d did not connect", number);
    return t;
}

void ConsoleEndToEndTest::keyIsListedAndEchoedToItsTerminal() {
    auto& t = terminal(7);
    QVERIFY2(t.state() == zu::emu::TerminalLinkState::Connected,
             zu::emu::terminalLinkStateName(t.state()));
    m_keys->Button1Click();
    zu::test::child<QCheckBox>(*m_window, "CBecoa")->setChecked(true);
    m_VCon->setText("7");
    zu::test::child<QPushButton>(*m_window, "BtLimpaDisplay")->click();
    QTRY_VERIFY(t.displayLines().at(0).find_first_not_of(' ') == std::string::npos);

    t.pressKey(65);
    // The poll is driven by hand: one tick per turn until the line shows up.
    QVERIFY(QTest::qWaitFor([&] {
        m_keys->Timer1OnTimer();
        return !memoLines(zu::test::child<QPlainTextEdit>(*m_window, "MMteclas")).isEmpty();
    }));
    QCOMPARE(memoLines(zu::test::child<QPlainTextEdit>(*m_window, "MMteclas")),
             QStringList{"A - chr(65) - Term.:7"});
    QTRY_VERIFY(t.displayLines().at(0).starts_with("A"));

    // Echo off: listed, not shown.
    zu::test::child<QCheckBox>(*m_window, "CBecoa")->setChecked(false);
    t.pressKey(66);
    QVERIFY(QTest::qWaitFor([&] {
        m_keys->Timer1OnTimer();
        return memoLines(zu::test::child<QPlainTextEdit>(*m_window, "MMteclas")).size() == 2;
    }));
    QCOMPARE(memoLines(zu::test::child<QPlainTextEdit>(*m_window, "MMteclas")).at(1),
             QStringLiteral("B - chr(66) - Term.:7"));
    QCOMPARE(t.displayLines().at(0).substr(0, 2), std::string("A "));
    QVERIFY(m_messages.boxes.empty());
}

void ConsoleEndToEndTest::keysFromTwoTerminalsAreListedByTheirNumbers() {
    auto& a = terminal(7);
    auto& b = terminal(12);
    m_keys->Button1Click();
    zu::test::child<QCheckBox>(*m_window, "CBecoa")->setChecked(false);

    a.pressKey(49);
    b.pressKey(50);
    QVERIFY(QTest::qWaitFor([&] {
        m_keys->Timer1OnTimer();
        return memoLines(zu::test::child<QPlainTextEdit>(*m_window, "MMteclas")).size() == 2;
    }));
    QStringList lines = memoLines(zu::test::child<QPlainTextEdit>(*m_window, "MMteclas"));
    lines.sort();
    QCOMPARE(lines, (QStringList{"1 - chr(49) - Term.:7", "2 - chr(50) - Term.:12"}));
}

// Keys that reached the link just before the terminal's Wi-Fi dropped are listed all the
// same: the link keeps them while the terminal is away and when it reconnects.
void ConsoleEndToEndTest::keysWaitingWhenTheConnectionDropsAreStillListed() {
    auto& t = terminal(21);
    m_keys->Button1Click();
    zu::test::child<QCheckBox>(*m_window, "CBecoa")->setChecked(false);

    t.typeBarcode("XYZ");
    // The scale answers after it has sent the keys: with the answer in, so are the keys.
    m_VCon->setText("21");
    zu::test::child<QPushButton>(*m_window, "BtTesteBal")->click();
    QVERIFY(QTest::qWaitFor([&] { return !m_link.ZuGetStr(21).empty(); }));
    const int reconnects = t.reconnects();
    t.dropConnection();
    QTRY_VERIFY(t.reconnects() > reconnects && t.state() == zu::emu::TerminalLinkState::Connected);

    QVERIFY(QTest::qWaitFor([&] {
        m_keys->Timer1OnTimer();
        return memoLines(zu::test::child<QPlainTextEdit>(*m_window, "MMteclas")).size() >= 3;
    }));
    // Keys taken through the free slots after the terminal's show no number (the poll's rule).
    const QStringList lines = memoLines(zu::test::child<QPlainTextEdit>(*m_window, "MMteclas"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("X - chr(88) - Term.:21"));
    QVERIFY(lines.at(1).startsWith("Y - chr(89) - Term.:"));
    QVERIFY(lines.at(2).startsWith("Z - chr(90) - Term.:"));
    QVERIFY(m_messages.boxes.empty());
}

void ConsoleEndToEndTest::displayTextClearAndCursor() {
    auto& t = terminal(7);
    m_VCon->setText("7");
    zu::test::child<QPushButton>(*m_window, "BtLimpaDisplay")->click();
    zu::test::child<QLineEdit>(*m_window, "VDadoDisplay")->setText(QString::fromUtf8("Olá"));
    zu::test::child<QPushButton>(*m_window, "BtEnviaDisplay")->click();
    QTRY_VERIFY(t.displayLines().at(0).starts_with("Ol\xe1"));

    zu::test::child<QLineEdit>(*m_window, "VLinha")->setText("2");
    zu::test::child<QLineEdit>(*m_window, "VColuna")->setText("5");
    zu::test::child<QPushButton>(*m_window, "BtPosiciona")->click();
    QTRY_COMPARE(t.cursorLine(), 1);
    QTRY_COMPARE(t.cursorColumn(), 4);
    zu::test::child<QLineEdit>(*m_window, "VDadoDisplay")->setText("X");
    zu::test::child<QPushButton>(*m_window, "BtEnviaDisplay")->click();
    QTRY_COMPARE(t.displayLines().at(1).substr(0, 6), std::string("    X "));

    zu::test::child<QPushButton>(*m_window, "BtLimpaDisplay")->click();
    const auto blank = [&] {
        const auto lines = t.displayLines();
        return lines.at(0).find_first_not_of(' ') == std::string::npos &&
               lines.at(1).find_first_not_of(' ') == std::string::npos;
    };
    QTRY_VERIFY(blank());
    QVERIFY(m_messages.boxes.empty());
}

void ConsoleEndToEndTest::serialTextWithLineEnd() {
    auto& t = terminal(7);
    m_VCon->setText("7");
    const std::string before = t.serialLog();
    zu::test::child<zu::ui::RadioGroup>(*m_window, "RGInterface")->setItemIndex(0);
    zu::test::child<QCheckBox>(*m_window, "CBautofeed")->setChecked(true);
    zu::test::child<QLineEdit>(*m_window, "VMsgInterface")->setText(QString::fromUtf8("Peça"));
    zu::test::child<QPushButton>(*m_window, "BtEnviaTxt")->click();
    const std::string expected = before +
                                 "Pe\xe7"
                                 "a\r\n";
    QTRY_COMPARE(t.serialLog(), expected);
    QTRY_VERIFY(!t.serialOpen());
}

void ConsoleEndToEndTest::parallelText() {
    auto& t = terminal(7);
    m_VCon->setText("7");
    const std::string parallelBefore = t.parallelLog();
    const std::string serialBefore = t.serialLog();
    zu::test::child<zu::ui::RadioGroup>(*m_window, "RGInterface")->setItemIndex(1);
    zu::test::child<QLineEdit>(*m_window, "VMsgInterface")->setText("CD");
    zu::test::child<QPushButton>(*m_window, "BtEnviaTxt")->click();
    QTRY_COMPARE(t.parallelLog(), parallelBefore + "CD");
    // The line end goes out of the serial interface.
    QTRY_COMPARE(t.serialLog(), serialBefore + "\r\n");
    zu::test::child<zu::ui::RadioGroup>(*m_window, "RGInterface")->setItemIndex(0);
}

void ConsoleEndToEndTest::actuationSwitchesOnAndOff() {
    auto& t = terminal(7);
    m_VCon->setText("7");
    zu::test::child<QPushButton>(*m_window, "BtEscreveAciona")->setText("Testar");
    zu::test::child<QPushButton>(*m_window, "BtEscreveAciona")->click();
    QTRY_VERIFY(t.actuationOn());
    zu::test::child<QPushButton>(*m_window, "BtEscreveAciona")->click();
    QTRY_VERIFY(!t.actuationOn());
    QCOMPARE(zu::test::child<QPushButton>(*m_window, "BtEscreveAciona")->text(),
             QStringLiteral("Desaciona"));
}

void ConsoleEndToEndTest::scaleQueryReachesTheScale() {
    auto& t = terminal(7);
    m_VCon->setText("7");
    const int before = t.scaleQueries();
    zu::test::child<QPushButton>(*m_window, "BtTesteBal")->click();
    QTRY_COMPARE(t.scaleQueries(), before + 1);
}

ZU_QTEST_MAIN(ConsoleEndToEndTest)
#include "ConsoleEndToEndTest.moc"

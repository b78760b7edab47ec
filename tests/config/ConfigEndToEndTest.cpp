// The configuration tab against the real link library and an emulated terminal on
// 127.0.0.1: request, show, edit, save, and the paused terminal list.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "config/ConfigTab.h"
#include "console/InterfacePanel.h"
#include "console/LinkPanel.h"
#include "core/AppContext.h"
#include "core/Housekeeping.h"
#include "emulator/Emulator.h"
#include "link/ZuCommLink.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"
#include "tests/support/TestContext.h"
#include "ui/RadioGroup.h"

using zu::test::child;

namespace {

constexpr int kTerminal = 12;

// The terminal's record, 255 bytes: 20 keys, wifi, reserved bytes and a tail beyond the
// known fields that a save must bring back untouched.
std::string terminalRecord() {
    std::string r(255, '\0');
    auto set = [&](int pos, int v) { r[size_t(pos - 1)] = char(uint8_t(v)); };
    set(1, 1);  // 20 teclas
    set(2, 1);  // 40x2
    set(4, 0);  // wifi
    set(5, 1);  // fixed cursor
    set(6, 8);
    set(7, 27);
    for (int i = 0; i < 5; ++i) set(8 + i, 0x80 + i);
    set(14, 3);
    set(15, 3);
    set(16, 0xA1);
    set(17, 0xA2);
    set(18, 0xA3);
    set(20, 3);    // WPA
    set(24, 233);  // port 1001
    set(25, 3);
    const int mac[] = {0x02, 0, 0, 0, 0, kTerminal};
    for (int i = 0; i < 6; ++i) set(26 + i, mac[i]);
    const int ips[] = {192, 168, 0, 50, 192, 168, 0, 1, 255, 255, 255, 0, 192, 168, 0, 254};
    for (int i = 0; i < 16; ++i) set(32 + i, ips[i]);
    r.replace(47, 6, "Oficin");
    r.replace(115, 8, "wpa-key!");
    set(180, 40);
    set(183, 1);
    for (int p = 184; p <= 255; ++p) set(p, p);
    return r;
}

}  // namespace

class ConfigEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void requestEditSaveAndResume();
    void scaleAnswerBeforeTheRequestDoesNotShiftTheRecord();

private:
    zu::EstadoGeral m_estado;
    zu::ZuCommLink m_link;
    zu::RecordingMessageSink m_messages;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<zu::AppContext> m_ctx;
    zu::LinkPanel* m_linkPanel = nullptr;
    zu::InterfacePanel* m_interfacePanel = nullptr;
    QLineEdit* m_vcon = nullptr;
    QListWidget* m_list = nullptr;
    QWidget* m_page = nullptr;
    zu::ConfigTab* m_tab = nullptr;
    std::unique_ptr<zu::emu::Emulator> m_emulator;
};

void ConfigEndToEndTest::initTestCase() {
    qputenv("ZUCOMM_PORT", "0");
    qputenv("ZUCOMM_BIND", "127.0.0.1");
    QVERIFY(m_link.ConfigZu(0, 0) != 0);
    m_estado.NTerm = m_link.ZuNterm();
    m_estado.MonitorAtivo = true;

    m_window = std::make_unique<QWidget>();
    m_ctx = std::make_unique<zu::AppContext>(zu::AppContext{m_estado, m_link, m_messages});
    m_linkPanel = new zu::LinkPanel(m_window.get(), *m_ctx);            // VCon and LBStatus
    m_interfacePanel = new zu::InterfacePanel(m_window.get(), *m_ctx);  // the scale's "Testar"
    // Tab 1's controls reach the configuration tab as the main window wires them.
    m_vcon = zu::test::child<QLineEdit>(*m_window, "VCon");
    m_list = zu::test::child<QListWidget>(*m_window, "LBStatus");
    m_ctx->terminalText = [this] { return m_vcon->text(); };
    m_ctx->clearTerminalList = [this] { m_list->clear(); };
    m_page = new QWidget(m_window.get());
    m_tab = new zu::ConfigTab(m_page, *m_ctx);

    zu::emu::TerminalOptions options;
    options.number = kTerminal;
    options.port = static_cast<uint16_t>(std::stoi(m_link.ZuPorta()));
    options.config = terminalRecord();
    options.rebootMs = 100;
    m_emulator = std::make_unique<zu::emu::Emulator>();
    m_emulator->add(options);
}

void ConfigEndToEndTest::cleanupTestCase() {
    m_emulator.reset();
    m_link.ZuClose();
    m_window.reset();
}

void ConfigEndToEndTest::requestEditSaveAndResume() {
    zu::emu::Terminal& terminal = *m_emulator->terminals().at(0);
    // The list refresh finds the terminal and puts its number into VCon.
    QVERIFY(QTest::qWaitFor([&] {
        m_linkPanel->StatusAtualiza();
        return m_list->count() == 1;
    }));
    QCOMPARE(m_vcon->text(), QString::number(kTerminal));

    auto edit = [&](const char* name) { return child<QLineEdit>(*m_page, name); };
    auto radio = [&](const char* name) { return child<zu::ui::RadioGroup>(*m_page, name); };
    auto button = [&](const char* name) { return child<QPushButton>(*m_page, name); };

    button("Button2")->click();
    QVERIFY(m_messages.boxes.empty());
    const std::string record = terminalRecord();
    QVERIFY(m_estado.ConfigAtual.content() == record);
    QCOMPARE(edit("Edit6")->text(), QString("1001"));
    QCOMPARE(edit("Edit12")->text(), QString("C"));
    QCOMPARE(edit("Edit29")->text(), QString("Oficin"));
    QCOMPARE(edit("Edit32")->text(), QString("wpa-key!"));
    QCOMPARE(radio("RadioGroup1")->itemIndex(), 1);
    QCOMPARE(radio("RadioGroup9")->itemIndex(), 3);
    QVERIFY(radio("RadioGroup16")->isHidden());  // profile 3

    edit("Edit6")->setText("2002");
    edit("Edit13")->setText("10");
    edit("Edit29")->setText("Deposito");
    radio("RadioGroup9")->setItemIndex(8);
    button("Button3")->click();
    QVERIFY(m_messages.boxes.empty());

    std::string expected = record;
    expected[23] = char(2002 % 256);
    expected[24] = char(2002 / 256);
    expected[31] = 10;
    expected.replace(47, 8, "Deposito");
    expected[13] = 8;
    QTRY_COMPARE(terminal.configWrites(), 1);
    QCOMPARE(terminal.lastConfigWrite().size(), size_t(255));
    const std::string written = terminal.lastConfigWrite();
    for (size_t i = 0; i < expected.size(); ++i)
        if (written[i] != expected[i]) qWarning("position %d differs", int(i + 1));
    QVERIFY(written == expected);
    QCOMPARE(terminal.rejectedConfigWrites(), 0);

    // The list stays empty for four housekeeping ticks and fills again from the fifth.
    QCOMPARE(m_list->count(), 0);
    for (int tick = 1; tick <= 4; ++tick) {
        zu::Timer3Timer(m_estado);
        m_linkPanel->StatusAtualiza();
        QCOMPARE(m_list->count(), 0);
        QVERIFY(!m_estado.MonitorAtivo);
    }
    zu::Timer3Timer(m_estado);
    QVERIFY(m_estado.MonitorAtivo);
    // The terminal applied the record and reconnected.
    QVERIFY(QTest::qWaitFor([&] {
        m_linkPanel->StatusAtualiza();
        return m_list->count() == 1 && terminal.state() == zu::emu::TerminalLinkState::Connected;
    }));
    QVERIFY(terminal.configRecord() == expected);

    // A new request shows what the terminal now holds.
    button("Button2")->click();
    QVERIFY(m_messages.boxes.empty());
    QCOMPARE(edit("Edit6")->text(), QString("2002"));
    QCOMPARE(edit("Edit13")->text(), QString("10"));
    QCOMPARE(edit("Edit29")->text(), QString("Deposito"));
    QCOMPARE(radio("RadioGroup9")->itemIndex(), 8);
}

// Tab 1's scale test leaves the scale's answer waiting in the link (nothing reads it); a
// configuration request right after must still load the record as the terminal holds it,
// not shifted by the answer. (Which thread reaches the link first is left to chance here;
// ReaderLinkTest forces the order in which the reader comes first.)
void ConfigEndToEndTest::scaleAnswerBeforeTheRequestDoesNotShiftTheRecord() {
    zu::emu::Terminal& terminal = *m_emulator->terminals().at(0);
    QTRY_VERIFY(terminal.state() == zu::emu::TerminalLinkState::Connected);
    QCOMPARE(m_vcon->text(), QString::number(kTerminal));
    terminal.setWeight(std::string(55, '7'));
    const std::string held = terminal.configRecord();

    for (int round = 0; round < 3; ++round) {
        const int queries = terminal.scaleQueries();
        zu::test::child<QPushButton>(*m_window, "BtTesteBal")->click();
        QTRY_COMPARE(terminal.scaleQueries(), queries + 1);
        // A key sent after the answer reaching the link shows the answer is there too.
        terminal.pressKey('q');
        QVERIFY(QTest::qWaitFor([&] { return m_link.ZuGet(kTerminal) == 'q'; }));

        child<QPushButton>(*m_page, "Button2")->click();
        QVERIFY(m_messages.boxes.empty());
        QVERIFY(m_estado.ConfigAtual.content() == held);
    }
}

ZU_QTEST_MAIN(ConfigEndToEndTest)
#include "ConfigEndToEndTest.moc"

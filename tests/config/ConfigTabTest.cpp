// The configuration tab: its controls, the request and load on the fake link, the
// visibility profiles, and the save.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "config/ConfigTab.h"
#include "config/ScreenControls.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"
#include "tests/support/TestContext.h"
#include "ui/RadioGroup.h"

using namespace std::chrono_literals;
using zu::test::child;
using zu::ui::RadioGroup;

namespace {

// Text of the box shown when a request ends without a usable reply. It holds accented letters in
// UTF-8, so the test that uses it compares through QString::fromUtf8.
const char* const kBox = "Nenhuma configuração recebida do terminal.";

// A record as a terminal sends it (bytes 1..n), with every field set to a value that is
// not the default, so a misplaced field shows.
std::string sampleReply(int n, uint8_t keyboard = 1, uint8_t network = 1) {
    // Positions up to 182 are written whatever n is and set() does no bounds check, so n must be
    // at least 182. The string starts as all zeros, which leaves a zero after each text shorter
    // than its field.
    std::string r(static_cast<size_t>(n), '\0');
    // Positions count from 1, as in the record, while the string counts from 0: set(24, 233)
    // writes r[23]. Two-byte numbers go low byte first, so 233 and 3 at positions 24 and 25 make
    // 233 + 3 * 256 = 1001.
    auto set = [&](int pos, uint8_t v) { r[static_cast<size_t>(pos - 1)] = static_cast<char>(v); };
    // Writes only the characters, with no closing zero. At position 80 ten digits fill positions
    // 80 to 89 and the next text starts at 90, so a loader that looked only for a zero would run
    // on into "wep128key".
    auto text = [&](int pos, const std::string& t) {
        for (size_t i = 0; i < t.size(); ++i) set(pos + int(i), uint8_t(t[i]));
    };
    set(1, keyboard);
    set(2, 2);  // 20x4
    set(3, 1);  // reader off
    set(4, network);
    set(5, 2);    // blinking cursor
    set(6, 8);    // backspace 8
    set(7, 127);  // del 127
    // Five different codes, 10 to 14, at positions 8 to 12, so that two function key edits swapped
    // on load would show.
    for (int i = 0; i < 5; ++i) set(8 + i, uint8_t(10 + i));
    set(13, 1);
    set(14, 3);
    set(15, 8);
    set(16, 0xA1);  // reserved
    set(17, 0xA2);
    set(18, 0xA3);
    set(19, 2);
    set(20, 3);
    set(21, 1);
    set(22, 0xD2);  // admin number 1234
    set(23, 0x04);
    set(24, 233);  // port 1001
    set(25, 3);
    // One edit per byte, in hex without padding: 0x00 must show as "0", and 0x1A as "1A".
    const uint8_t mac[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF};
    for (int i = 0; i < 6; ++i) set(26 + i, mac[i]);
    // Four addresses in a row from position 32: terminal, server, mask and gateway, which load
    // into Edit13 to Edit28 in that order.
    const uint8_t ips[] = {192, 168, 0, 50, 192, 168, 0, 1, 255, 255, 255, 0, 192, 168, 0, 254};
    for (int i = 0; i < 16; ++i) set(32 + i, ips[i]);
    // The text is in a one-byte encoding: \xE9 is a single byte and has to appear as "é" in
    // Edit29.
    text(48, "Rede Caf\xE9");
    text(80, "0123456789");  // exactly the width: no zero
    text(90, "wep128key");
    text(116, "segredo wpa");
    set(180, 200);
    set(181, 1);
    set(182, 1);
    // Position 183 is optional. A reply of 182 bytes is still accepted, and the tests use both
    // lengths to tell the two cases apart.
    if (n >= 183) set(183, 1);
    // A tail with no field on the screen, which a save must return as it came. Neighbouring bytes
    // differ, so a shift shows: position 184 holds 184 * 7 = 1288, cut to a byte, 8.
    for (int p = 184; p <= n; ++p) set(p, uint8_t(p * 7));
    return r;
}

// One window with the tab, the shared controls and the fakes.
struct Screen {
    // The initialisers of page and tab use tc, and members are built in the order they are
    // declared, so tc has to stay declared before them. The page is a child of the window in tc
    // and is deleted with it.
    Screen() : page(new QWidget(&tc.window)), tab(new zu::ConfigTab(page, tc.ctx)) {
        tc.VCon->setText("12");
    }
    RadioGroup* rg(int n) {
        return child<RadioGroup>(*page,
                                 QByteArray("RadioGroup" + QByteArray::number(n)).constData());
    }
    QLineEdit* edit(int n) {
        return child<QLineEdit>(*page, QByteArray("Edit" + QByteArray::number(n)).constData());
    }
    // Answers the next request with the given reply, then requests it.
    void request(const std::string& reply, uint8_t terminal = 12) {
        // The reply is queued only when the tab makes its ZuGset call, so it counts as an answer
        // to this request and not as something left over from before. It goes in as a single chunk
        // for the given terminal.
        tc.link.onCall([this, reply, terminal](const zu::LinkCall& call) {
            if (call.op == "ZuGset") tc.link.queueChunks(terminal, {reply});
        });
        // The click returns once the load has finished or given up, so tests can check the screen
        // straight after request(). The hook is then removed, so that a later ZuGset does not
        // queue this reply again.
        child<QPushButton>(*page, "Button2")->click();
        tc.link.onCall(nullptr);
    }
    void save() { child<QPushButton>(*page, "Button3")->click(); }
    // The ZuSend calls recorded since the screen was built or since the last clearCalls(), oldest
    // first, so index 0 is the first save and not the latest.
    std::vector<zu::LinkCall> sends() { return tc.link.calls("ZuSend"); }

    zu::test::TestContext tc;
    QWidget* page;
    zu::ConfigTab* tab;
};

// The controls whose visibility the tests check by name: 16 radio groups, 14 group boxes (numbered
// from 2) and 34 edits. Labels and buttons are not in the list, so a test has to check those
// itself.
QStringList allNames() {
    QStringList names;
    for (int i = 1; i <= 16; ++i) names << QString("RadioGroup%1").arg(i);
    for (int i = 2; i <= 15; ++i) names << QString("GroupBox%1").arg(i);
    for (int i = 1; i <= 34; ++i) names << QString("Edit%1").arg(i);
    return names;
}

}  // namespace

// Tests that need the tab build a Screen of their own, so no record, hidden control or recorded
// call passes from one test to the next. This matters because the tab keeps the last record and
// its hidden controls between requests.
class ConfigTabTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAtStart();
    void maskedEditsShowStars();
    void loadShowsEveryField();
    void loadTakesBytePastLastItemAndTwoCodes();
    void hidingIsCumulative();
    void profilesHideInsideGroupBoxes();
    void reply182KeepsPosition183();
    void save255SendsEverythingBackUnchanged();
    void saveWritesEditedFields();
    void saveOnUnloadedScreenStopsAtEdit1();
    void saveStopsAtInvalidContrast();
    void saveReportsEmptyMacAsDollar();
    void saveTwiceRestartsThePause();
    void requestWithEmptyVConStartsNothing();
    void requestTimeOutLeavesEverything();
    void requestTerminal300();
    void screenControlsGiveAControlOnlyAsItsOwnKind();
};

// Compares the freshly built tab with tables of titles, items and positions. Titles are compared
// character by character, leading and double spaces included.
void ConfigTabTest::controlsAtStart() {
    Screen s;
    struct RG {
        int n;
        const char* title;
        int columns;
        QStringList items;
        QRect bounds;
    };
    const QStringList speeds = {"1200",  "2400",  "4800",  "9600",  "14400",
                                "19200", "38400", "57600", "115200"};
    // The order of the items matters as much as their text, because for most groups the item index
    // is the byte stored in the record: "20x4" is item 2 and is stored as 2.
    const RG groups[] = {
        {1,
         "Tipo  De Teclado",
         5,
         {"16 teclas", "20 teclas", "numerico", "Querty", "PS2"},
         {1, 88, 321, 42}},
        {2, "Tipo De Display", 3, {"16x2", "40x2", "20x4"}, {330, 88, 201, 42}},
        {3, "Leitor?", 2, {"Ligado", "Desligado"}, {218, 175, 145, 42}},
        {4, "WiFi/Cabo/zubox?", 3, {"wifi", "cabo", "zubox"}, {602, 258, 197, 39}},
        {5, "Tipo De Cursor", 3, {"Nenhum", "Fixo", "Piscando"}, {2, 131, 201, 42}},
        {6, "Codigo Backspace", 2, {"8", "127"}, {205, 131, 129, 43}},
        {7, "Codigo Del", 2, {"27", "127"}, {336, 131, 125, 43}},
        {8, "Minuscula/Maiuscula?", 2, {"Minuscula", "Maiuscula"}, {2, 175, 209, 42}},
        {9, "Velocidade Serial 1", 9, speeds, {3, 218, 524, 39}},
        {10, "Velocidade Serail 2", 9, speeds, {4, 258, 523, 39}},
        {11,
         "Status (ACK)",
         7,
         {"Desativado", "20s", "40s", "60s", "80s", "100s", "120s"},
         {4, 387, 537, 38}},
        {12,
         " Criptografia - Tipo de Senha da Rede Wireless ",
         4,
         {"Nenhuma", "WEP64", "WEP128", "WPA/WPA2"},
         {200, 429, 364, 46}},
        {13, "Modelo Do Terminal", 2, {"VT-100", "STX-ETX"}, {542, 387, 235, 38}},
        {14, "Sleep mode", 3, {"Desligado", "30s", "90s"}, {371, 175, 217, 43}},
        {15, "Feixe", 2, {"Feixe Pulsado", "Feixe temp.(3s)"}, {596, 175, 201, 43}},
        {16, "Leitor padrao/atual", 2, {"Conf. Atual", "Conf Padrao"}, {612, 218, 186, 39}},
    };
    for (const RG& g : groups) {
        RadioGroup* rg = s.rg(g.n);
        QCOMPARE(rg->title(), QString(g.title));
        QCOMPARE(rg->columns(), g.columns);
        QCOMPARE(rg->geometry(), g.bounds);
        QCOMPARE(rg->count(), int(g.items.size()));
        for (int i = 0; i < rg->count(); ++i) QCOMPARE(rg->item(i)->text(), g.items[i]);
        // Nothing is chosen until a record is loaded. Saving in this state turns -1 into the byte
        // 255, as saveOnUnloadedScreenStopsAtEdit1 shows.
        QCOMPARE(rg->itemIndex(), -1);
        QCOMPARE(rg->palette().color(QPalette::Window), QColor(Qt::white));
    }
    struct GB {
        const char* name;
        const char* title;
        QRect bounds;
    };
    const GB boxes[] = {
        {"GroupBox2", "Status e Requisição", {2, 8, 798, 65}},
        {"GroupBox3", "Teclas de função", {463, 131, 334, 43}},
        {"GroupBox4", "Porta", {351, 342, 73, 43}},
        {"GroupBox5", "MAC", {3, 299, 249, 43}},
        {"GroupBox6", "IP Terminal", {425, 299, 169, 44}},
        {"GroupBox7", "IP Servidor", {253, 299, 171, 44}},
        {"GroupBox8", "Mascara", {3, 342, 177, 43}},
        {"GroupBox9", "Gateway", {181, 342, 169, 43}},
        {"GroupBox10", " SSID - Nome da Rede Wireless ", {5, 429, 193, 47}},
        {"GroupBox11", " WEP64 ", {6, 477, 141, 44}},
        {"GroupBox12", " WEP128 ", {149, 477, 313, 44}},
        {"GroupBox13", " WPA/WPA2 ", {6, 522, 673, 44}},
        {"GroupBox14", "Senha Adm.", {539, 88, 81, 43}},
        {"GroupBox15", "Contraste", {630, 88, 73, 43}},
    };
    for (const GB& b : boxes) {
        auto* box = child<QGroupBox>(*s.page, b.name);
        QCOMPARE(box->title(), QString(b.title));
        QCOMPARE(box->geometry(), b.bounds);
        // With the page as parent, the bounds above are page coordinates. Buttons and edits sit
        // inside boxes, so their geometry counts from the corner of their own box.
        QCOMPARE(box->parentWidget(), s.page);
        QCOMPARE(box->palette().color(QPalette::Window), QColor(Qt::white));
    }
    QCOMPARE(child<QPushButton>(*s.page, "Button2")->text(), QString("Pedir Configuração Atual"));
    QCOMPARE(child<QPushButton>(*s.page, "Button3")->text(), QString("Salvar Nova Configuração"));
    QCOMPARE(child<QPushButton>(*s.page, "Button2")->geometry(), QRect(11, 21, 350, 33));
    QCOMPARE(child<QPushButton>(*s.page, "Button3")->parentWidget()->objectName(),
             QString("GroupBox2"));
    // Edits sit in their boxes: a few positions, then every one is empty and enabled but Edit33.
    QCOMPARE(s.edit(6)->geometry(), QRect(8, 16, 57, 21));
    QCOMPARE(s.edit(6)->parentWidget()->objectName(), QString("GroupBox4"));
    QCOMPARE(s.edit(12)->geometry(), QRect(207, 15, 33, 21));
    QCOMPARE(s.edit(21)->geometry(), QRect(13, 16, 33, 21));
    QCOMPARE(s.edit(13)->parentWidget()->objectName(), QString("GroupBox6"));
    QCOMPARE(s.edit(17)->parentWidget()->objectName(), QString("GroupBox7"));
    QCOMPARE(s.edit(5)->geometry(), QRect(280, 16, 41, 21));
    QCOMPARE(s.edit(32)->geometry(), QRect(5, 16, 662, 21));
    QCOMPARE(child<QLabel>(*s.page, "LabelF4")->text(), QString("F4"));
    QCOMPARE(child<QLabel>(*s.page, "LabelF4")->pos(), QPoint(264, 24));
    for (int i = 1; i <= 34; ++i) {
        QVERIFY(s.edit(i)->text().isEmpty());
        QCOMPARE(s.edit(i)->isEnabled(), i != 33);
    }
    // isHidden() looks only at whether the widget itself was hidden, so this check works without
    // the window being on the screen, where isVisible() would be false for every control.
    for (const QString& name : allNames())
        QVERIFY2(!child(*s.page, qPrintable(name))->isHidden(), qPrintable(name));
}

void ConfigTabTest::maskedEditsShowStars() {
    Screen s;
    for (int i = 1; i <= 34; ++i) {
        QLineEdit* e = s.edit(i);
        // The administrator number (Edit33) and the three wireless keys (Edit30 to Edit32) are
        // masked; the network name in Edit29 stays readable.
        const bool masked = i == 33 || (i >= 30 && i <= 32);
        QCOMPARE(e->echoMode() == QLineEdit::Password, masked);
        // The mask character comes from the style, not from the echo mode, so it is asked of the
        // style for this very edit.
        if (masked)
            QCOMPARE(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e),
                     int('*'));
    }
}

void ConfigTabTest::loadShowsEveryField() {
    Screen s;
    const std::string reply = sampleReply(183);
    s.request(reply);
    // Index 0 is a filler, so that items[n] belongs to RadioGroup n. Groups 6 and 7 hold codes
    // instead of indexes: backspace 8 is item 0 and del 127 is item 1.
    const int items[17] = {0, 1, 2, 1, 1, 2, 0, 1, 1, 3, 8, 2, 3, 1, 1, 1, 1};
    for (int n = 1; n <= 16; ++n) QCOMPARE(s.rg(n)->itemIndex(), items[n]);
    const QStringList edits = {"10",
                               "11",
                               "12",
                               "13",
                               "14",
                               "1001",
                               "0",
                               "1A",
                               "2B",
                               "3C",
                               "4D",
                               "FF",
                               "192",
                               "168",
                               "0",
                               "50",
                               "192",
                               "168",
                               "0",
                               "1",
                               "255",
                               "255",
                               "255",
                               "0",
                               "192",
                               "168",
                               "0",
                               "254",
                               QString::fromUtf8("Rede Café"),
                               "0123456789",
                               "wep128key",
                               "segredo wpa",
                               "1234",
                               "200"};
    for (int i = 1; i <= 34; ++i) QCOMPARE(s.edit(i)->text(), edits[i - 1]);
    // The load leaves nothing waiting in the response buffer, and the record kept for the next
    // save is the reply byte for byte.
    QCOMPARE(s.tc.estado.BufResposta.count(), 0);
    QCOMPARE(s.tc.estado.ConfigAtual.content(), reply);
    QVERIFY(s.tc.messages.boxes.empty());
}

// A byte past the last item selects the last item: keyboard 7 shows as item 4. A save writes what
// the screen shows, so these odd bytes do not come back as they were: 7 returns as 4, model 9 as 1
// and backspace 0 as 127.
void ConfigTabTest::loadTakesBytePastLastItemAndTwoCodes() {
    Screen s;
    std::string reply = sampleReply(182, 7, 0);  // keyboard past "PS2", wifi: profile 9
    reply[5] = 0;                                // backspace 0: item "127"
    reply[6] = 27;                               // del 27: first item
    reply[20] = 9;                               // model past the last item
    s.request(reply);
    QCOMPARE(s.rg(1)->itemIndex(), 4);
    QCOMPARE(s.rg(6)->itemIndex(), 1);
    QCOMPARE(s.rg(7)->itemIndex(), 0);
    QCOMPARE(s.rg(13)->itemIndex(), 1);
    QVERIFY(child(*s.page, "GroupBox3")->isHidden());  // profile 9
    QVERIFY(!child(*s.page, "GroupBox10")->isHidden());

    s.save();
    const std::string sent = s.sends().at(0).bytes;
    QCOMPARE(int(uint8_t(sent[0])), 4);
    QCOMPARE(int(uint8_t(sent[5])), 127);
    QCOMPARE(int(uint8_t(sent[6])), 27);
    QCOMPARE(int(uint8_t(sent[20])), 1);
}

// A load hides controls but does not show again those that an earlier load hid. The check comes
// after both loads, so the list has to cover what either profile hides.
void ConfigTabTest::hidingIsCumulative() {
    Screen s;
    s.request(sampleReply(183, 1, 3));  // link byte 3: "zubox", profile 10
    QCOMPARE(s.rg(4)->itemIndex(), 2);
    s.request(sampleReply(183, 1, 0));  // 20 keys, wifi: profile 3
    QCOMPARE(s.rg(1)->itemIndex(), 1);
    const QStringList hidden = {"RadioGroup1",  "RadioGroup2",  "RadioGroup5", "RadioGroup8",
                                "RadioGroup9",  "RadioGroup10", "GroupBox15",  "RadioGroup3",
                                "RadioGroup14", "RadioGroup15", "RadioGroup16"};
    // Comparing for equality catches both mistakes: a listed control still showing, and an
    // unlisted one that was hidden.
    for (const QString& name : allNames())
        QVERIFY2(child(*s.page, qPrintable(name))->isHidden() == hidden.contains(name),
                 qPrintable(name));
}

// isVisibleTo(page) also takes account of hidden parents between the control and the page. LabelFn
// is not hidden itself, yet it does not show once GroupBox3 is hidden, which isHidden() would
// miss.
void ConfigTabTest::profilesHideInsideGroupBoxes() {
    Screen s;
    s.request(sampleReply(183, 0, 0));  // profile 1: F1..F4 edits hidden, their labels not
    for (int i = 2; i <= 5; ++i) QVERIFY(!s.edit(i)->isVisibleTo(s.page));
    QVERIFY(s.edit(1)->isVisibleTo(s.page));
    for (const char* label : {"LabelF1", "LabelF2", "LabelF3", "LabelF4"})
        QVERIFY(child(*s.page, label)->isVisibleTo(s.page));

    // A fresh Screen, because the controls hidden by the first profile would still be hidden here.
    Screen t;
    t.request(sampleReply(183, 4, 1));  // PS2, cable: profile 8 hides the whole box
    QVERIFY(child(*t.page, "GroupBox3")->isHidden());
    QVERIFY(!child(*t.page, "LabelFn")->isVisibleTo(t.page));
    QVERIFY(!child(*t.page, "GroupBox13")->isVisibleTo(t.page));
    QVERIFY(!t.edit(32)->isVisibleTo(t.page));
    QCOMPARE(t.edit(32)->text(), QString("segredo wpa"));  // hidden controls still load
}

// A 182-byte reply does not touch position 183, so RadioGroup16 shows whatever the last longer
// reply left there: 0 at first, then the 1 from the 255-byte reply. The save sends as many bytes
// as the last reply had, so the 0 chosen here reaches the record but not the terminal.
void ConfigTabTest::reply182KeepsPosition183() {
    Screen s;
    s.request(sampleReply(182));
    QCOMPARE(s.rg(16)->itemIndex(), 0);  // never held 183 bytes: position 183 is 0
    s.request(sampleReply(255));         // position 183 now 1
    s.request(sampleReply(182));
    QCOMPARE(s.rg(16)->itemIndex(), 1);  // read as it lies in the accumulator

    s.rg(16)->setItemIndex(0);
    s.save();
    QCOMPARE(s.sends().at(0).bytes, sampleReply(182));
    QCOMPARE(s.sends().at(0).args.at(1), int64_t(182));
    QCOMPARE(int(s.tc.estado.ConfigAtual.byteAt(183)), 0);  // written, not sent
}

void ConfigTabTest::save255SendsEverythingBackUnchanged() {
    Screen s;
    // Starting values that differ from the expected ones, so the save is seen to stop the monitor,
    // restart the pause count and empty the list.
    s.tc.estado.MonitorAtivo = true;
    s.tc.estado.ContPausa = 5;
    s.tc.LBStatus->addItem("12 192.168.0.50");
    const std::string reply = sampleReply(255, 1, 1);  // cable: wireless fields hidden
    s.request(reply);
    QVERIFY(child(*s.page, "GroupBox10")->isHidden());
    // Drops the calls made by the request, so that calls[0] below is the first call of the save.
    s.tc.link.clearCalls();

    s.save();
    const auto calls = s.tc.link.calls();
    // The order counts: ZuSset, then the whole record in one ZuSend, then ZuApagainfo. The
    // wireless fields are hidden with this record but are still sent with their loaded values.
    QCOMPARE(calls.size(), size_t(3));
    QCOMPARE(QString::fromStdString(calls[0].str()), QString("ZuSset(12)"));
    QCOMPARE(calls[1].op, std::string("ZuSend"));
    QCOMPARE(calls[1].args, (std::vector<int64_t>{12, 255}));
    QVERIFY(calls[1].bytes == reply);
    QCOMPARE(QString::fromStdString(calls[2].str()), QString("ZuApagainfo(12)"));
    QCOMPARE(s.tc.estado.ContPausa, 0);
    QCOMPARE(s.tc.estado.MonitorAtivo, false);
    QCOMPARE(s.tc.LBStatus->count(), 0);
    QVERIFY(s.tc.messages.boxes.empty());
}

void ConfigTabTest::saveWritesEditedFields() {
    Screen s;
    std::string reply = sampleReply(190);
    reply[49] = 0;  // SSID "Re\0e Caf\xE9": shows "Re", the rest is lost on save
    s.request(reply);
    QCOMPARE(s.edit(29)->text(), QString("Re"));
    // Numbers too big for their field keep only the low bytes: 70000 - 65536 = 4464 = 17 * 256 +
    // 112, so the port is stored as 112, 17. In Edit16, 300 becomes 300 - 256 = 44.
    s.edit(6)->setText("70000");
    s.edit(16)->setText("300");
    // MAC edits are read as hex, so "e" is stored as 0x0E at position 30.
    s.edit(11)->setText("e");
    s.edit(30)->setText("abc");
    s.rg(11)->setItemIndex(6);
    s.rg(6)->item(1)->setChecked(true);
    // A leading "$" marks a hex number, so the save goes to terminal 32 although the record was
    // requested from 12.
    s.tc.VCon->setText("$20");
    s.save();

    std::string expected = reply;
    expected[23] = char(112);
    expected[24] = char(17);
    expected[34] = char(44);
    expected[29] = char(0x0E);
    // A text field is cleared to its full width before the new text goes in. That is why the bytes
    // after the zero in the network name are gone, and why "abc" leaves no digits of the old key
    // behind it.
    std::fill(expected.begin() + 47, expected.begin() + 79, '\0');
    expected[47] = 'R';
    expected[48] = 'e';
    std::fill(expected.begin() + 79, expected.begin() + 89, '\0');
    expected.replace(79, 3, "abc");
    expected[18] = 6;
    expected[5] = char(127);
    QVERIFY(s.sends().at(0).bytes == expected);
    QCOMPARE(s.sends().at(0).args.at(0), int64_t(32));
    QCOMPARE(s.tc.link.calls("ZuApagainfo").at(0).args.at(0), int64_t(32));
}

// Fields are written into the record one by one, so a failure leaves the earlier ones changed.
// Groups 1 to 5 have no item and give 255, groups 6 and 7 fall to their second code, 127, and the
// empty Edit1 stops the save before position 8. Nothing is sent and the pause does not start.
void ConfigTabTest::saveOnUnloadedScreenStopsAtEdit1() {
    Screen s;
    s.tc.estado.MonitorAtivo = true;
    s.tc.estado.ContPausa = 3;
    s.tc.LBStatus->addItem("x");
    s.save();
    QCOMPARE(s.tc.messages.errors(), QStringList{"'' is not a valid integer value."});
    const auto& record = s.tc.estado.ConfigAtual;
    for (int p = 1; p <= 5; ++p) QCOMPARE(int(record.byteAt(p)), 255);
    QCOMPARE(int(record.byteAt(6)), 127);
    QCOMPARE(int(record.byteAt(7)), 127);
    QCOMPARE(int(record.byteAt(8)), 0);
    QVERIFY(s.tc.link.calls().empty());
    QCOMPARE(s.tc.estado.ContPausa, 3);
    QCOMPARE(s.tc.estado.MonitorAtivo, true);
    QCOMPARE(s.tc.LBStatus->count(), 1);
}

void ConfigTabTest::saveStopsAtInvalidContrast() {
    Screen s;
    const std::string reply = sampleReply(183);
    s.request(reply);
    s.tc.link.clearCalls();
    s.edit(32)->setText("nova chave");
    s.edit(34)->setText("x");
    s.rg(14)->setItemIndex(2);
    s.save();
    QCOMPARE(s.tc.messages.errors(), QStringList{"'x' is not a valid integer value."});
    const auto& record = s.tc.estado.ConfigAtual;
    // The old text had 11 characters and the new one has 10, so the eleventh byte must now be
    // zero. The explicit length keeps that zero in the expected string.
    QCOMPARE(record.content().substr(115, 11), std::string("nova chave\0", 11));  // written before
    QCOMPARE(int(record.byteAt(180)), 200);
    QCOMPARE(int(record.byteAt(181)), 1);  // after the failing control: untouched
    QVERIFY(s.tc.link.calls().empty());
}

// The "$" is put before the text of a MAC edit to have it read as hex, so an empty edit is
// reported as '$' and not as ''.
void ConfigTabTest::saveReportsEmptyMacAsDollar() {
    Screen s;
    s.request(sampleReply(183));
    s.tc.link.clearCalls();
    s.edit(9)->clear();
    s.save();
    QCOMPARE(s.tc.messages.errors(), QStringList{"'$' is not a valid integer value."});
    QVERIFY(s.tc.link.calls().empty());

    s.edit(9)->setText("2b");
    s.tc.VCon->setText("doze");  // after every field, before anything is sent
    s.save();
    QCOMPARE(s.tc.messages.errors().last(), QString("'doze' is not a valid integer value."));
    QVERIFY(s.tc.link.calls().empty());
}

void ConfigTabTest::saveTwiceRestartsThePause() {
    Screen s;
    s.request(sampleReply(200));
    s.save();
    // Stands for a pause already three ticks old; the second save must count from 0 again. Both
    // saves send the same bytes, so saving does not alter the record by itself.
    s.tc.estado.ContPausa = 3;
    s.save();
    QCOMPARE(s.sends().size(), size_t(2));
    QVERIFY(s.sends()[0].bytes == s.sends()[1].bytes);
    QVERIFY(s.sends()[0].bytes == sampleReply(200));
    QCOMPARE(s.tc.estado.ContPausa, 0);
    QCOMPARE(s.tc.estado.MonitorAtivo, false);
}

void ConfigTabTest::requestWithEmptyVConStartsNothing() {
    Screen s;
    s.tc.VCon->clear();
    child<QPushButton>(*s.page, "Button2")->click();
    // The terminal number is converted before the link is touched, so a bad one leaves no call and
    // no read for any of the 256 terminals.
    QCOMPARE(s.tc.messages.errors(), QStringList{"'' is not a valid integer value."});
    QVERIFY(s.tc.link.calls().empty());
    for (int t = 0; t < 256; ++t) QCOMPARE(s.tc.link.getStrCount(uint8_t(t)), size_t(0));
}

void ConfigTabTest::requestTimeOutLeavesEverything() {
    Screen s;
    const std::string reply = sampleReply(183, 1, 0);
    s.request(reply);
    // Set after the first request, so only the failing one runs with the short wait. The 100 bytes
    // never make a full record, so the request ends by time.
    s.tab->setReplyBound(50ms);
    s.request(std::string(100, 'z'));  // too short
    QCOMPARE(s.tc.messages.messages(), QStringList{QString::fromUtf8(kBox)});
    QCOMPARE(s.tc.estado.ConfigAtual.content(), reply);
    QCOMPARE(s.edit(6)->text(), QString("1001"));
    QCOMPARE(s.rg(1)->itemIndex(), 1);
    QVERIFY(!child(*s.page, "GroupBox10")->isHidden());
    QVERIFY(child(*s.page, "GroupBox15")->isHidden());
    // The reading flag has to be down again after a failed request too, not only after a load.
    QVERIFY(!s.tc.estado.LeituraAtiva.load());
}

// The request passes on the number as typed, 300, while the reply is read under its low byte, 300
// - 256 = 44. The reply is therefore queued for terminal 44.
void ConfigTabTest::requestTerminal300() {
    Screen s;
    s.tc.VCon->setText("300");
    s.request(sampleReply(183), 44);
    QVERIFY(s.tc.link.getStrCount(44) > 0);
    QCOMPARE(s.tc.link.calls("ZuGset").at(0).args.at(0), int64_t(300));
    QCOMPARE(s.edit(6)->text(), QString("1001"));
}

// The tab takes its controls from ScreenControls as the type each was made with; a name or a
// kind that does not fit is a mistake in the code and stops the tab at construction, where a
// cast would have handed a handler the wrong widget.
void ConfigTabTest::screenControlsGiveAControlOnlyAsItsOwnKind() {
    QWidget page;
    auto* edit = new QLineEdit(&page);
    auto* group = new zu::ui::RadioGroup("Grupo", {"a", "b"}, 2, &page);
    auto* button = new QPushButton(&page);
    auto* label = new QLabel(&page);
    // Controls are found by the name given to add(); the widgets here are given no object names.
    // The page owns the widgets and is declared first, so it outlives this list.
    zu::ScreenControls controls;
    controls.add("Edit1", edit);
    controls.add("RadioGroup1", group);
    controls.add("Button1", button);
    controls.add("Label1", label);

    QCOMPARE(controls.edit("Edit1"), edit);
    QCOMPARE(controls.radioGroup("RadioGroup1"), group);
    QCOMPARE(controls.button("Button1"), button);
    // widget() gives out a control of any kind by name, and it is the only one of these calls that
    // returns the label. The casts make both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(controls.widget("Label1"), static_cast<QWidget*>(label));
    QCOMPARE(controls.widget("RadioGroup1"), static_cast<QWidget*>(group));

    // An unknown name and a known name of another kind both throw std::logic_error, so a caller
    // gets no null pointer to check for.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, controls.widget("Edit2"));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, controls.edit("RadioGroup1"));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, controls.radioGroup("Edit1"));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, controls.button("Label1"));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, controls.edit("Label1"));
}

// The test class has Q_OBJECT and is declared in a .cpp file, so the moc output has to be included
// after it, at the end of the file.
ZU_QTEST_MAIN(ConfigTabTest)
#include "ConfigTabTest.moc"

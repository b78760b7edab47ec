// Interface text (serial and parallel), actuation and scale commands.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "console/InterfacePanel.h"
#include "tests/console/ConsoleTestUtil.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/TestContext.h"
#include "ui/RadioGroup.h"

using zu::InterfacePanel;
using zu::test::boxStrings;
using zu::test::callStrings;

namespace {

// The constructor body runs once t and panel are both built, so VCon becomes 3 after the panel
// exists. Tests for other terminals overwrite it before they click. t has to stay declared above
// panel, which uses its window and context.
struct Panel {
    Panel() { t.VCon->setText("3"); }
    zu::test::TestContext t;
    InterfacePanel panel{&t.window, t.ctx};
};

// The leading 3 in these four strings is the VCon that Panel sets; a test that changes VCon cannot
// use them. CR and LF are separate calls of one byte each.
const QString kOpen = QStringLiteral("ZuAbreSerial(3, 0)");
const QString kClose = QStringLiteral("ZuFechaSerial(3, 0)");
const QString kCR = QStringLiteral("ZuSerial(3, \"\\xd\", 1)");
const QString kLF = QStringLiteral("ZuSerial(3, \"\\xa\", 1)");

}  // namespace

// Two inputs steer these tests besides VCon: the radio group, which picks the serial or the
// parallel way of sending, and the caption of the actuation button, which the panel uses as its
// state from one press to the next.
class InterfacePanelTest : public QObject {
    Q_OBJECT

private slots:
    void enviaTxt_data();
    void enviaTxt();
    void actuationCaptionsAndCodes();
    void actuationWithBadVConChangesNothing();
    void scaleQueryIsOneEnqByte();
    void badVConSendsNothing_data();
    void badVConSendsNothing();
    void controlsAsBuilt();
};

// The first column is the index of the radio item, 0 for serial and 1 for parallel. The expected
// lists are complete and ordered, so an extra open or close fails a row as surely as a missing
// one.
void InterfacePanelTest::enviaTxt_data() {
    QTest::addColumn<int>("interface");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QStringList>("calls");

    // Serial text goes out whole, with its byte count, between an open and a close. CR and LF
    // follow in a second open and close pair, which makes seven calls.
    QTest::newRow("serial with CR+LF")
        << 0 << "AB" << true
        << QStringList{kOpen, "ZuSerial(3, \"AB\", 2)", kClose, kOpen, kCR, kLF, kClose};
    QTest::newRow("serial without CR+LF")
        << 0 << "AB" << false << QStringList{kOpen, "ZuSerial(3, \"AB\", 2)", kClose};
    // An empty message is not skipped: the port is opened and a send of length 0 is made before
    // the line end follows.
    QTest::newRow("serial, empty message, CR+LF")
        << 0 << "" << true
        << QStringList{kOpen, "ZuSerial(3, \"\", 0)", kClose, kOpen, kCR, kLF, kClose};
    QTest::newRow("serial, empty message")
        << 0 << "" << false << QStringList{kOpen, "ZuSerial(3, \"\", 0)", kClose};
    // The length counts bytes after the conversion to Windows-1252. "aç" gives 2, where UTF-8
    // would give 3.
    QTest::newRow("serial, c cedilla is byte 231")
        << 0 << QString::fromUtf8("aç") << false
        << QStringList{kOpen, "ZuSerial(3, \"a\\xe7\", 2)", kClose};
    // Parallel text goes byte by byte, A as 65 and B as 66. CR and LF still go through ZuSerial,
    // here without the open and close calls of the serial way.
    QTest::newRow("parallel with CR+LF ticked")
        << 1 << "AB" << true << QStringList{"ZuPrint(3, 65)", "ZuPrint(3, 66)", kCR, kLF};
    // Same calls as in the row above: on the parallel way the CR+LF box has no effect.
    QTest::newRow("parallel with CR+LF not ticked")
        << 1 << "AB" << false << QStringList{"ZuPrint(3, 65)", "ZuPrint(3, 66)", kCR, kLF};
    QTest::newRow("parallel, empty message") << 1 << "" << false << QStringList{kCR, kLF};
    QTest::newRow("parallel, c cedilla is byte 231")
        << 1 << QString::fromUtf8("ç€") << true
        << QStringList{"ZuPrint(3, 231)", "ZuPrint(3, 128)", kCR, kLF};
}

void InterfacePanelTest::enviaTxt() {
    QFETCH(int, interface);
    QFETCH(QString, message);
    QFETCH(bool, crlf);
    QFETCH(QStringList, calls);

    Panel p;
    // Select the item as the user does, by clicking its radio button.
    zu::test::child<zu::ui::RadioGroup>(p.t.window, "RGInterface")->item(interface)->click();
    // Confirms that the click really moved the selection. Otherwise a dead radio button would show
    // up later as a puzzling difference in the link calls.
    QCOMPARE(zu::test::child<zu::ui::RadioGroup>(p.t.window, "RGInterface")->itemIndex(),
             interface);
    zu::test::child<QLineEdit>(p.t.window, "VMsgInterface")->setText(message);
    zu::test::child<QCheckBox>(p.t.window, "CBautofeed")->setChecked(crlf);

    zu::test::child<QPushButton>(p.t.window, "BtEnviaTxt")->click();

    QCOMPARE(callStrings(p.t.link), calls);
    QVERIFY(p.t.messages.boxes.empty());
}

// The caption decides what a press sends. From "Testar" the first press sends 51 and shows "Teste
// Aciona", the second sends 48 and shows "Desaciona", the third sends 51 again. "Testar" does not
// come back.
void InterfacePanelTest::actuationCaptionsAndCodes() {
    Panel p;
    QStringList captionAtSend;
    // Reads the caption at the moment of the link call, which a look at the button after the click
    // could not show.
    p.t.link.onCall([&](const zu::LinkCall&) {
        captionAtSend << zu::test::child<QPushButton>(p.t.window, "BtEscreveAciona")->text();
    });

    QCOMPARE(zu::test::child<QPushButton>(p.t.window, "BtEscreveAciona")->text(),
             QStringLiteral("Testar"));
    QStringList captions;
    // Three presses are the fewest that show both the way out of the initial caption and the
    // return from "Desaciona" to "Teste Aciona".
    for (int press = 0; press < 3; ++press) {
        zu::test::child<QPushButton>(p.t.window, "BtEscreveAciona")->click();
        captions << zu::test::child<QPushButton>(p.t.window, "BtEscreveAciona")->text();
    }

    QCOMPARE(callStrings(p.t.link),
             (QStringList{"ZuAciona(3, 51)", "ZuAciona(3, 48)", "ZuAciona(3, 51)"}));
    QCOMPARE(captions, (QStringList{"Teste Aciona", "Desaciona", "Teste Aciona"}));
    // The caption has changed by the time the code goes out.
    QCOMPARE(captionAtSend, captions);

    // The caption is one for the window: another terminal continues the cycle.
    p.t.VCon->setText("4");
    // The third press left "Teste Aciona", so this one sends 48, although terminal 4 has not been
    // sent a 51 before. Keeping a state per terminal would break this.
    zu::test::child<QPushButton>(p.t.window, "BtEscreveAciona")->click();
    QCOMPARE(p.t.link.calls().back().str(), std::string("ZuAciona(4, 48)"));
}

// VCon has to be converted before the caption changes. In the other order the failed press would
// leave "Desaciona" on the button, and the next good press would send the wrong code of the pair.
void InterfacePanelTest::actuationWithBadVConChangesNothing() {
    Panel p;
    zu::test::child<QPushButton>(p.t.window, "BtEscreveAciona")->click();  // "Teste Aciona"
    // Drops the call of the first, valid press so that the check for no calls covers the second
    // press alone.
    p.t.link.clearCalls();
    p.t.VCon->setText("");

    zu::test::child<QPushButton>(p.t.window, "BtEscreveAciona")->click();

    QCOMPARE(zu::test::child<QPushButton>(p.t.window, "BtEscreveAciona")->text(),
             QStringLiteral("Teste Aciona"));
    QVERIFY(p.t.link.calls().empty());
    QCOMPARE(boxStrings(p.t.messages), QStringList{"E:'' is not a valid integer value."});
}

// Two presses give two equal calls: no state is kept between them, and the byte goes out without
// an open or close around it.
void InterfacePanelTest::scaleQueryIsOneEnqByte() {
    Panel p;
    zu::test::child<QPushButton>(p.t.window, "BtTesteBal")->click();
    zu::test::child<QPushButton>(p.t.window, "BtTesteBal")->click();
    QCOMPARE(callStrings(p.t.link),
             (QStringList{"ZuSerial(3, \"\\x5\", 1)", "ZuSerial(3, \"\\x5\", 1)"}));
}

void InterfacePanelTest::badVConSendsNothing_data() {
    QTest::addColumn<QString>("button");
    for (const char* b : {"BtEnviaTxt", "BtEscreveAciona", "BtTesteBal"}) {
        QTest::addRow("%s", b) << QString(b);
    }
}

// Runs with both interface settings because BtEnviaTxt has two ways of sending. On the serial one,
// no calls at all means that VCon is converted before the port is opened.
void InterfacePanelTest::badVConSendsNothing() {
    QFETCH(QString, button);
    for (int interface : {0, 1}) {
        // Built anew in each pass, so the comparison with exactly one box is not upset by the box
        // of the pass before.
        Panel p;
        zu::test::child<zu::ui::RadioGroup>(p.t.window, "RGInterface")->setItemIndex(interface);
        p.t.VCon->setText("abc");
        p.t.window.findChild<QPushButton*>(button)->click();
        QVERIFY(p.t.link.calls().empty());
        QCOMPARE(boxStrings(p.t.messages), QStringList{"E:'abc' is not a valid integer value."});
    }
}

void InterfacePanelTest::controlsAsBuilt() {
    Panel p;
    auto& w = p.t.window;
    const struct {
        const char* name;
        QRect geometry;
        QString text;
    } expected[] = {
        {"GBEnviaTxt", {19, 330, 385, 131}, "Enviar Texto para Interface "},
        {"RGInterface", {7, 18, 367, 41}, "Interface "},
        {"Label12", {25, 73, 55, 13}, "Mensagem:"},
        {"VMsgInterface", {83, 74, 178, 25}, "Teste Envio Interface"},
        {"CBautofeed", {319, 104, 62, 17}, "CR+LF"},
        {"BtEnviaTxt", {265, 74, 75, 25}, "Enviar"},
        {"GBAciona", {406, 398, 134, 63}, " Acionamento "},
        {"BtEscreveAciona", {10, 24, 113, 29}, "Testar"},
        {"GBbalaca", {661, 398, 132, 63}, QString::fromUtf8(" Balança Serial")},
        {"BtTesteBal", {10, 24, 113, 29}, "Testar"},
    };
    for (const auto& e : expected) {
        QWidget* widget = w.findChild<QWidget*>(e.name);
        QVERIFY2(widget, e.name);
        QCOMPARE(widget->geometry(), e.geometry);
        QString text;
        if (auto* g = qobject_cast<QGroupBox*>(widget)) text = g->title();
        if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
        if (auto* l = qobject_cast<QLineEdit*>(widget)) text = l->text();
        // QAbstractButton covers the push buttons and the check box in one cast. RGInterface gets
        // its text from the QGroupBox cast, so the radio group has to remain a kind of group box.
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) text = b->text();
        QCOMPARE(text, e.text);
    }
    QCOMPARE(zu::test::child<zu::ui::RadioGroup>(p.t.window, "RGInterface")->count(), 2);
    // The column count is set apart from the item count: two items laid out in three columns.
    QCOMPARE(zu::test::child<zu::ui::RadioGroup>(p.t.window, "RGInterface")->columns(), 3);
    QCOMPARE(zu::test::child<zu::ui::RadioGroup>(p.t.window, "RGInterface")->item(0)->text(),
             QStringLiteral("Serial"));
    QCOMPARE(zu::test::child<zu::ui::RadioGroup>(p.t.window, "RGInterface")->item(1)->text(),
             QStringLiteral("Paralela"));
    // With serial selected and CR+LF ticked below, an untouched panel sends its text by the
    // longest way, the one with two open and close pairs.
    QCOMPARE(zu::test::child<zu::ui::RadioGroup>(p.t.window, "RGInterface")->itemIndex(), 0);
    QVERIFY(zu::test::child<QCheckBox>(p.t.window, "CBautofeed")->isChecked());
    QCOMPARE(zu::test::child<QLineEdit>(p.t.window, "VMsgInterface")->font().family(),
             QStringLiteral("Comic Sans MS"));
    QCOMPARE(
        zu::test::child<QLineEdit>(p.t.window, "VMsgInterface")->palette().color(QPalette::Text),
        QColor(Qt::red));
}

ZU_QTEST_MAIN(InterfacePanelTest)
#include "InterfacePanelTest.moc"

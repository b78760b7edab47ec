// Display text, clear and cursor commands: validation messages, resets, what is sent.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "console/DisplayPanel.h"
#include "tests/console/ConsoleTestUtil.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/TestContext.h"

using zu::DisplayPanel;
using zu::test::boxStrings;
using zu::test::callStrings;

namespace {

// The comparison with this text is exact, so the blank after "!!" belongs to the expected message.
// fromUtf8 turns the accented letter into one character, which the length check in messageTexts
// depends on.
const QString kLinha =
    QString::fromUtf8("Valor válido lido \"Linha\" deve estar no intervalo entre 1 e 8 !! ");
const QString kColuna =
    QString::fromUtf8("Valor válido lido \"Coluna\" deve estar no intervalo entre 1 e 40 !! ");

// Members are built in order of declaration and destroyed in reverse, so t has to stay above
// panel: the panel takes t's window and context in its constructor and must be gone before they
// are.
struct Panel {
    zu::test::TestContext t;
    DisplayPanel panel{&t.window, t.ctx};
};

}  // namespace

// The tests work from the outside: they write the fields and VCon, click the real button found by
// its object name, then compare what the link and the message sink recorded. QTest feeds a slot
// from the one with the same name plus "_data", so renaming one means renaming both.
class DisplayPanelTest : public QObject {
    Q_OBJECT

private slots:
    void messageTexts();
    void posiciona_data();
    void posiciona();
    void posicionaReadsVConAfterItsMessages();
    void enviaDisplay_data();
    void enviaDisplay();
    void limpaDisplay_data();
    void limpaDisplay();
    void controlsAsBuilt();
};

// Pins the lengths, trailing blank included. Read as single bytes instead of UTF-8, the accented
// letter would count twice and the first text would have 66 characters instead of 65.
void DisplayPanelTest::messageTexts() {
    QCOMPARE(kLinha.size(), 65);
    QCOMPARE(kColuna.size(), 67);
}

void DisplayPanelTest::posiciona_data() {
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("vcon");
    QTest::addColumn<QStringList>("boxes");
    // The two fields as they stood while each box was open, "linha/coluna".
    QTest::addColumn<QStringList>("fieldsAtBoxes");
    QTest::addColumn<QString>("linhaAfter");
    QTest::addColumn<QString>("colunaAfter");
    QTest::addColumn<QStringList>("calls");

    const QString badVCon = QStringLiteral("E:'' is not a valid integer value.");
    // No box is expected, yet the field itself must read "1" afterwards: the default is written
    // back to the control and not just used for the call.
    QTest::newRow("empty line becomes 1 silently") << ""
                                                   << "40"
                                                   << "3" << QStringList{} << QStringList{} << "1"
                                                   << "40" << QStringList{"ZuPosicao(3, 0, 39)"};
    QTest::newRow("empty column becomes 1 silently") << "2"
                                                     << ""
                                                     << "3" << QStringList{} << QStringList{} << "2"
                                                     << "1" << QStringList{"ZuPosicao(3, 1, 0)"};
    QTest::newRow("last line, first column") << "8"
                                             << "1"
                                             << "3" << QStringList{} << QStringList{} << "8"
                                             << "1" << QStringList{"ZuPosicao(3, 7, 0)"};
    // One value below the range, one above it and a negative one. The fields seen at the box are
    // "1/5", so the reset to 1 comes before the message opens, and the command still goes out with
    // the corrected line as 0.
    for (const char* line : {"0", "9", "-1"}) {
        QTest::addRow("line %s is reset with its message", line)
            << line << "5"
            << "3" << QStringList{"M:" + kLinha} << QStringList{"1/5"} << "1"
            << "5" << QStringList{"ZuPosicao(3, 0, 4)"};
    }
    // The first box still sees column 41 and the second sees 1. This fixes the order: check the
    // line, reset it, show its message, and just then turn to the column.
    QTest::newRow("line 9 and column 41: two messages, line first")
        << "9"
        << "41"
        << "3" << QStringList{"M:" + kLinha, "M:" + kColuna} << QStringList{"1/41", "1/1"} << "1"
        << "1" << QStringList{"ZuPosicao(3, 0, 0)"};
    QTest::newRow("column 0 is reset")
        << "1"
        << "0"
        << "3" << QStringList{"M:" + kColuna} << QStringList{"1/1"} << "1"
        << "1" << QStringList{"ZuPosicao(3, 0, 0)"};
    // Text that is no number is treated differently from a number out of range: the field keeps
    // "abc", nothing is sent, and column 41 gets no message because the handler has already
    // stopped.
    QTest::newRow("bad line stops before the column")
        << "abc"
        << "41"
        << "3" << QStringList{"E:'abc' is not a valid integer value."} << QStringList{"abc/41"}
        << "abc"
        << "41" << QStringList{};
    // The line was reset before the column failed, and that reset stays: the fields end as "1/1x",
    // not as they were typed.
    QTest::newRow("bad column stops after the line check")
        << "9"
        << "1x"
        << "3" << QStringList{"M:" + kLinha, "E:'1x' is not a valid integer value."}
        << QStringList{"1/1x", "1/1x"} << "1"
        << "1x" << QStringList{};
    // "$" marks a hexadecimal number, so "$8" is 8 and goes out as 7. A valid value is not
    // rewritten in decimal, and the field still shows "$8".
    QTest::newRow("hexadecimal line is accepted as typed")
        << "$8"
        << "40"
        << "3" << QStringList{} << QStringList{} << "$8"
        << "40" << QStringList{"ZuPosicao(3, 7, 39)"};
    // The blanks are skipped in parsing but stay in the fields. VCon " 4" is parsed the same way
    // and becomes terminal 4.
    QTest::newRow("leading blanks are accepted") << " 2"
                                                 << " 3"
                                                 << " 4" << QStringList{} << QStringList{} << " 2"
                                                 << " 3" << QStringList{"ZuPosicao(4, 1, 2)"};
    // VCon is converted last, so by the time it fails the line has been corrected and its message
    // shown. Just the link call is missing.
    QTest::newRow("empty VCon after a reset line: message, then the error, nothing sent")
        << "9"
        << "1"
        << "" << QStringList{"M:" + kLinha, badVCon} << QStringList{"1/1", "1/1"} << "1"
        << "1" << QStringList{};
    QTest::newRow("bad VCon with valid fields")
        << "2"
        << "2"
        << "x" << QStringList{"E:'x' is not a valid integer value."} << QStringList{"2/2"} << "2"
        << "2" << QStringList{};
}

void DisplayPanelTest::posiciona() {
    QFETCH(QString, linha);
    QFETCH(QString, coluna);
    QFETCH(QString, vcon);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, fieldsAtBoxes);
    QFETCH(QString, linhaAfter);
    QFETCH(QString, colunaAfter);
    QFETCH(QStringList, calls);

    Panel p;
    zu::test::child<QLineEdit>(p.t.window, "VLinha")->setText(linha);
    zu::test::child<QLineEdit>(p.t.window, "VColuna")->setText(coluna);
    p.t.VCon->setText(vcon);
    // Filled from inside the box callback, while the click handler is still waiting. Reading the
    // fields after the click could not tell a reset made before the message from one made after
    // it.
    QStringList seen;
    p.t.messages.whileOpen = [&](const zu::RecordingMessageSink::Box&) {
        seen << zu::test::child<QLineEdit>(p.t.window, "VLinha")->text() + "/" +
                    zu::test::child<QLineEdit>(p.t.window, "VColuna")->text();
    };

    zu::test::child<QPushButton>(p.t.window, "BtPosiciona")->click();

    QCOMPARE(boxStrings(p.t.messages), boxes);
    QCOMPARE(seen, fieldsAtBoxes);
    QCOMPARE(zu::test::child<QLineEdit>(p.t.window, "VLinha")->text(), linhaAfter);
    QCOMPARE(zu::test::child<QLineEdit>(p.t.window, "VColuna")->text(), colunaAfter);
    QCOMPARE(callStrings(p.t.link), calls);
}

void DisplayPanelTest::posicionaReadsVConAfterItsMessages() {
    Panel p;
    zu::test::child<QLineEdit>(p.t.window, "VLinha")->setText("9");
    p.t.VCon->setText("3");
    p.t.messages.whileOpen = [&](const zu::RecordingMessageSink::Box&) { p.t.VCon->setText("5"); };

    zu::test::child<QPushButton>(p.t.window, "BtPosiciona")->click();

    QCOMPARE(callStrings(p.t.link), QStringList{"ZuPosicao(5, 0, 0)"});
}

void DisplayPanelTest::enviaDisplay_data() {
    QTest::addColumn<QString>("vcon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("boxes");

    // Blanks at both ends must reach the link, so the text may not be trimmed on the way.
    QTest::newRow("text as typed")
        << "3"
        << "  Teste Envio Dado " << QStringList{"ZuExibirTexto(3, \"  Teste Envio Dado \")"}
        << QStringList{};
    QTest::newRow("empty text is still sent")
        << "3"
        << "" << QStringList{"ZuExibirTexto(3, \"\")"} << QStringList{};
    // "$0A" is terminal 10. The five characters become five bytes, with ç as e7, ã as e3 and € as
    // 80; in UTF-8 the last three would take more than one byte each.
    QTest::newRow("Windows-1252 bytes")
        << "$0A" << QString::fromUtf8("ação€")
        << QStringList{"ZuExibirTexto(10, \"a\\xe7\\xe3o\\x80\")"} << QStringList{};
    QTest::newRow("bad VCon sends nothing")
        << "x"
        << "abc" << QStringList{} << QStringList{"E:'x' is not a valid integer value."};
    QTest::newRow("empty VCon sends nothing")
        << ""
        << "abc" << QStringList{} << QStringList{"E:'' is not a valid integer value."};
}

void DisplayPanelTest::enviaDisplay() {
    QFETCH(QString, vcon);
    QFETCH(QString, text);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, boxes);

    Panel p;
    p.t.VCon->setText(vcon);
    zu::test::child<QLineEdit>(p.t.window, "VDadoDisplay")->setText(text);
    zu::test::child<QPushButton>(p.t.window, "BtEnviaDisplay")->click();

    QCOMPARE(callStrings(p.t.link), calls);
    QCOMPARE(boxStrings(p.t.messages), boxes);
}

void DisplayPanelTest::limpaDisplay_data() {
    QTest::addColumn<QString>("vcon");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("clears terminal 7") << "7" << QStringList{"ZuApagarTela(7)"} << QStringList{};
    // A trailing blank makes the number invalid, although posiciona accepts leading ones. Trimming
    // VCon before the conversion would break this row.
    QTest::newRow("bad VCon sends nothing")
        << "7 " << QStringList{} << QStringList{"E:'7 ' is not a valid integer value."};
}

void DisplayPanelTest::limpaDisplay() {
    QFETCH(QString, vcon);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, boxes);

    Panel p;
    p.t.VCon->setText(vcon);
    zu::test::child<QPushButton>(p.t.window, "BtLimpaDisplay")->click();

    QCOMPARE(callStrings(p.t.link), calls);
    QCOMPARE(boxStrings(p.t.messages), boxes);
}

// Checks names, positions and captions against a fixed table. The names matter beyond this test,
// since the other tests find their controls by them.
void DisplayPanelTest::controlsAsBuilt() {
    Panel p;
    auto& w = p.t.window;
    // Geometry is relative to the parent widget, so a control moved into another group box would
    // need other numbers here even if it looked unmoved on screen.
    const struct {
        const char* name;
        QRect geometry;
        QString text;
    } expected[] = {
        {"GBDisplay", {406, 213, 386, 117}, "Enviar para o Display "},
        {"Label11", {41, 32, 34, 13}, "Dados:"},
        {"VDadoDisplay", {81, 27, 182, 21}, "Teste Envio Dado"},
        {"BtEnviaDisplay", {268, 25, 75, 24}, "Enviar"},
        {"BtLimpaDisplay", {125, 66, 124, 28}, "Limpar Display"},
        {"GBCursor", {406, 330, 386, 61}, "Cursor "},
        {"Label7", {73, 27, 29, 13}, "Linha:"},
        {"VLinha", {108, 20, 23, 25}, "1"},
        {"Label10", {137, 27, 36, 13}, "Coluna:"},
        {"VColuna", {179, 20, 23, 25}, "1"},
        {"BtPosiciona", {219, 17, 86, 28}, "Posiciona"},
    };
    for (const auto& e : expected) {
        QWidget* widget = w.findChild<QWidget*>(e.name);
        // Stops the test with the missing name before the pointer is used.
        QVERIFY2(widget, e.name);
        QCOMPARE(widget->geometry(), e.geometry);
        // The four classes are unrelated to each other, so at most one cast succeeds. A widget of
        // some other class leaves the text empty and fails the comparison below.
        QString text;
        if (auto* g = qobject_cast<QGroupBox*>(widget)) text = g->title();
        if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
        if (auto* l = qobject_cast<QLineEdit*>(widget)) text = l->text();
        if (auto* b = qobject_cast<QPushButton*>(widget)) text = b->text();
        QCOMPARE(text, e.text);
    }
    // QFont::family gives the family that was asked for, not the one the system found, so the
    // check holds on machines without this font.
    QCOMPARE(zu::test::child<QLineEdit>(p.t.window, "VLinha")->font().family(),
             QStringLiteral("Comic Sans MS"));
    QCOMPARE(zu::test::child<QLineEdit>(p.t.window, "VLinha")->palette().color(QPalette::Text),
             QColor(Qt::red));
    QCOMPARE(
        zu::test::child<QLineEdit>(p.t.window, "VDadoDisplay")->palette().color(QPalette::Text),
        QColor(Qt::red));
    // Focus order inside "Cursor ": Posiciona, then column, then line.
    QCOMPARE(zu::test::child<QPushButton>(p.t.window, "BtPosiciona")->nextInFocusChain(),
             zu::test::child<QLineEdit>(p.t.window, "VColuna"));
    QCOMPARE(zu::test::child<QLineEdit>(p.t.window, "VColuna")->nextInFocusChain(),
             zu::test::child<QLineEdit>(p.t.window, "VLinha"));
}

ZU_QTEST_MAIN(DisplayPanelTest)
#include "DisplayPanelTest.moc"

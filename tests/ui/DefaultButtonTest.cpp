// The tab-wide Enter: a plain Enter on any non-button control presses the default button.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "tests/runner/QtTestMain.h"
#include "ui/DefaultButton.h"

// Sends synthetic key presses to controls and counts the default button's clicked signals to see
// which presses reach it. The first test walks one widget tree through different kinds of control,
// with a running count; the second takes one line edit through a table of key and modifier pairs,
// with new widgets for each row.
class DefaultButtonTest : public QObject {
    Q_OBJECT

private slots:
    void enterGoesToTheDefaultButtonExceptOnButtons() {
        QWidget scope;
        // The controls sit one level below the scope while the target is its direct child, so the
        // presses must be caught for nested descendants too.
        auto* group = new QWidget(&scope);
        auto* memo = new QPlainTextEdit(group);
        auto* edit = new QLineEdit(group);
        auto* list = new QListWidget(group);
        auto* other = new QPushButton("other", group);
        auto* check = new QCheckBox("check", group);
        auto* target = new QPushButton("target", &scope);
        // A separate top-level widget, not a child of the scope, so installing on the scope must
        // not affect its edit.
        QWidget outside;
        auto* outsideEdit = new QLineEdit(&outside);
        zu::ui::DefaultButton::install(&scope, target);

        int pressed = 0;
        connect(target, &QPushButton::clicked, [&] { ++pressed; });

        memo->setPlainText("line");
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(pressed, 1);
        QCOMPARE(memo->toPlainText(), QString("line"));  // no line break

        // Qt reports the keypad's Enter as a different key with KeypadModifier set; that flag
        // alone must not count as a modifier. These three presses bring the count from 1 to 4.
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(list, Qt::Key_Return);
        QTest::keyClick(check, Qt::Key_Return);
        QCOMPARE(pressed, 4);

        // A modifier leaves Enter to the control: the memo breaks its line.
        QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(pressed, 4);
        // Shift+Enter may show up in the text as a line separator or as a line feed, so both are
        // counted and the sum must be 1.
        QCOMPARE(memo->toPlainText().count(QChar::LineSeparator) + memo->toPlainText().count('\n'),
                 1);

        // A button and a control outside the scope keep their Enter.
        QTest::keyClick(other, Qt::Key_Return);
        QTest::keyClick(outsideEdit, Qt::Key_Return);
        QCOMPARE(pressed, 4);

        // A disabled default button is not pressed.
        target->setEnabled(false);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(pressed, 4);
        // The check box received Enter earlier, and that press went to the default button without
        // toggling the box.
        QCOMPARE(check->isChecked(), false);
    }

    // Qt Test calls this before the test of the same name and runs that test once per row. Key and
    // modifiers travel as int and are cast back there.
    void onlyEnterWithNoModifierPressesIt_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
        // The keypad flag is ignored, but the Shift beside it still blocks the press.
        QTest::newRow("Shift+keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier) << false;
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
        QTest::newRow("Alt+keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::AltModifier | Qt::KeypadModifier) << false;
        QTest::newRow("Meta+Enter") << int(Qt::Key_Return) << int(Qt::MetaModifier) << false;
    }

    void onlyEnterWithNoModifierPressesIt() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, pressed);
        QWidget scope;
        auto* edit = new QLineEdit(&scope);
        auto* target = new QPushButton("target", &scope);
        zu::ui::DefaultButton::install(&scope, target);
        // Starts at zero for each row, so an accepted key must give exactly one click, not merely
        // at least one.
        int presses = 0;
        connect(target, &QPushButton::clicked, [&] { ++presses; });

        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(presses, pressed ? 1 : 0);
    }
};

ZU_QTEST_MAIN(DefaultButtonTest)
#include "DefaultButtonTest.moc"

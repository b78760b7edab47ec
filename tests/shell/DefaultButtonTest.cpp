// The tab-wide Enter: Enter or Shift+Enter on any non-button control presses the default button.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ui/DefaultButton.h"

class DefaultButtonTest : public QObject {
    Q_OBJECT

private slots:
    void enterGoesToTheDefaultButtonExceptOnButtons() {
        QWidget scope;
        auto* group = new QWidget(&scope);
        auto* memo = new QPlainTextEdit(group);
        auto* edit = new QLineEdit(group);
        auto* list = new QListWidget(group);
        auto* other = new QPushButton("other", group);
        auto* check = new QCheckBox("check", group);
        auto* target = new QPushButton("target", &scope);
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

        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(list, Qt::Key_Return);
        QTest::keyClick(check, Qt::Key_Return);
        QCOMPARE(pressed, 4);

        // Shift+Enter is Enter too: the memo breaks no line.
        QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(memo, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
        QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(pressed, 7);
        QCOMPARE(memo->toPlainText(), QString("line"));

        // Ctrl and Alt leave Enter to the control, and the memo still breaks no line.
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Return, Qt::AltModifier);
        QTest::keyClick(edit, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(pressed, 7);
        QCOMPARE(memo->toPlainText(), QString("line"));

        // A button and a control outside the scope keep their Enter.
        QTest::keyClick(other, Qt::Key_Return);
        QTest::keyClick(other, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(outsideEdit, Qt::Key_Return);
        QCOMPARE(pressed, 7);

        // A disabled default button is not pressed.
        target->setEnabled(false);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(pressed, 7);
        QCOMPARE(check->isChecked(), false);
    }
};

QTEST_MAIN(DefaultButtonTest)
#include "DefaultButtonTest.moc"

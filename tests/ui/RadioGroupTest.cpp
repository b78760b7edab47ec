// The radio group: item index semantics, the column layout and the arrow keys.
#include <QApplication>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "tests/runner/QtTestMain.h"
#include "ui/RadioGroup.h"

using zu::ui::RadioGroup;

class RadioGroupTest : public QObject {
    Q_OBJECT

private slots:
    void itemIndex();
    void columnsFillColumnByColumn();
    void arrowsMoveAndSelectRoundTheGroup_data();
    void arrowsMoveAndSelectRoundTheGroup();
    void arrowsPassItemsThatCannotTakeTheFocus();
};

void RadioGroupTest::itemIndex() {
    RadioGroup rg("Tipo", {"a", "b", "c", "d", "e"}, 5);
    QCOMPARE(rg.itemIndex(), -1);
    QSignalSpy toggled(rg.item(4), &QRadioButton::toggled);

    const std::pair<int, int> cases[] = {{2, 2},   {7, 4},   {4, 4},  {0, 0},
                                         {-1, -1}, {255, 4}, {-5, -1}};
    for (const auto& [set, expected] : cases) {
        rg.setItemIndex(set);
        QCOMPARE(rg.itemIndex(), expected);
        for (int i = 0; i < rg.count(); ++i) QCOMPARE(rg.item(i)->isChecked(), i == expected);
    }
    QCOMPARE(toggled.count(), 0);  // selecting from code runs nothing

    rg.item(1)->click();  // the user can still choose, and only one item stays chosen
    QCOMPARE(rg.itemIndex(), 1);
    QVERIFY(!rg.item(4)->isChecked());
    QCOMPARE(rg.item(5), nullptr);
}

void RadioGroupTest::columnsFillColumnByColumn() {
    RadioGroup nine("Velocidade", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, 9);
    nine.setGeometry(0, 0, 524, 39);
    nine.show();  // a hidden widget gets its resize when shown
    for (int i = 1; i < 9; ++i) {
        QCOMPARE(nine.item(i)->y(), nine.item(0)->y());
        QVERIFY(nine.item(i)->x() > nine.item(i - 1)->x());
        QVERIFY(nine.item(i)->geometry().right() < 524);
    }
    RadioGroup two("Dois", {"a", "b", "c", "d", "e"}, 2);  // 3 rows: a b c | d e
    two.setGeometry(0, 0, 200, 90);
    two.show();
    QCOMPARE(two.item(1)->x(), two.item(0)->x());
    QVERIFY(two.item(1)->y() > two.item(0)->y());
    QVERIFY(two.item(3)->x() > two.item(0)->x());
    QCOMPARE(two.item(3)->y(), two.item(0)->y());
    QVERIFY(two.item(2)->geometry().bottom() < 90);
}

void RadioGroupTest::arrowsMoveAndSelectRoundTheGroup_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    // One row (as "Interface") and one column: the item order decides, not the places.
    const std::pair<int, const char*> keys[] = {{Qt::Key_Up, "Up"},
                                                {Qt::Key_Left, "Left"},
                                                {Qt::Key_Down, "Down"},
                                                {Qt::Key_Right, "Right"}};
    for (int columns : {3, 1}) {
        for (int from = 0; from < 3; ++from) {
            for (const auto& [key, name] : keys) {
                const int step = key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 1;
                QTest::addRow("%d columns, %s from %d", columns, name, from)
                    << columns << from << key << (from + step + 3) % 3;
            }
        }
    }
}

void RadioGroupTest::arrowsMoveAndSelectRoundTheGroup() {
    QFETCH(int, columns);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    RadioGroup rg("Interface", {"Serial", "Paralela", "Outra"}, columns);
    rg.setGeometry(0, 0, columns == 1 ? 120 : 360, columns == 1 ? 90 : 40);
    rg.show();
    QVERIFY(QTest::qWaitForWindowActive(&rg));
    rg.item(from)->click();  // the user's choice: the focus and the selection are there
    rg.item(from)->setFocus();
    QSignalSpy clicked(rg.item(to), &QRadioButton::clicked);

    QTest::keyClick(rg.item(from), static_cast<Qt::Key>(key));
    QCOMPARE(rg.itemIndex(), to);
    QCOMPARE(QApplication::focusWidget(), rg.item(to));
    QCOMPARE(clicked.count(), 1);  // selected as a click selects, not quietly
}

void RadioGroupTest::arrowsPassItemsThatCannotTakeTheFocus() {
    RadioGroup rg("Tipo", {"a", "b", "c", "d"}, 4);
    rg.setGeometry(0, 0, 360, 40);
    rg.show();
    QVERIFY(QTest::qWaitForWindowActive(&rg));
    rg.item(1)->setEnabled(false);
    rg.item(2)->hide();
    rg.item(0)->click();
    rg.item(0)->setFocus();
    QTest::keyClick(rg.item(0), Qt::Key_Right);
    QCOMPARE(rg.itemIndex(), 3);
    QTest::keyClick(rg.item(3), Qt::Key_Down);
    QCOMPARE(rg.itemIndex(), 0);
    QTest::keyClick(rg.item(0), Qt::Key_Left);
    QCOMPARE(rg.itemIndex(), 3);
    QCOMPARE(QApplication::focusWidget(), rg.item(3));
}

ZU_QTEST_MAIN(RadioGroupTest)
#include "RadioGroupTest.moc"

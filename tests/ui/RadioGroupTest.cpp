// The radio group: item index semantics and the column layout.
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

ZU_QTEST_MAIN(RadioGroupTest)
#include "RadioGroupTest.moc"

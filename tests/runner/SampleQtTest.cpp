// A QtTest program with the outcomes a test function can have, for runner_test.sh: the
// function names given on the command line pick which run.
#include <QTest>

#include "tests/runner/QtTestMain.h"

class SampleTest : public QObject {
    Q_OBJECT

private slots:
    void passes() { QCOMPARE(1 + 1, 2); }
    void skips() { QSKIP("needs a tool this machine lacks"); }
    void fails() { QFAIL("fails on purpose"); }

    // 77 failures: QtTest's exit code would read as a skip.
    void failsSeventySevenTimes_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < 77; ++i) QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void failsSeventySevenTimes() { QFAIL("fails on purpose"); }
};

ZU_QTEST_GUILESS_MAIN(SampleTest)
#include "SampleQtTest.moc"

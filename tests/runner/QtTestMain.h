#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include "tests/runner/SkipExitCode.h"

namespace zu::test {

// QTest::qExec, telling CTest about skips: when no test function failed and one or more were
// skipped (QSKIP), it names each skipped one on a line "Skipped: <function>: <reason>" and
// returns kSkippedExitCode. The test log goes to standard output as usual.
int execReportingSkips(QObject* test, int argc, char** argv);

}  // namespace zu::test

// QTEST_MAIN and QTEST_GUILESS_MAIN, reporting skips to CTest. Every QtTest program of the
// project uses one of them (zu_add_qtest checks).
#define ZU_QTEST_MAIN_WITH(Application, TestObject)             \
    int main(int argc, char** argv) {                           \
        Application app(argc, argv);                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                \
        TestObject test;                                        \
        QTEST_SET_MAIN_SOURCE_PATH                              \
        return zu::test::execReportingSkips(&test, argc, argv); \
    }
#define ZU_QTEST_MAIN(TestObject) ZU_QTEST_MAIN_WITH(QApplication, TestObject)
#define ZU_QTEST_GUILESS_MAIN(TestObject) ZU_QTEST_MAIN_WITH(QCoreApplication, TestObject)

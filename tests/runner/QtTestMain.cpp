#include "tests/runner/QtTestMain.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace zu::test {

namespace {

// The skipped functions in a plain-text test log ("SKIP   : Class::function(row) reason"),
// as "Class::function(row): reason".
QStringList skippedIn(const QString& log) {
    static const QRegularExpression skip(QStringLiteral("^SKIP   : (\\S+)\\s*(.*)$"));
    QStringList skipped;
    for (const QString& line : log.split(u'\n')) {
        const auto match = skip.match(line.trimmed());  // a Windows log ends its lines with CR
        if (!match.hasMatch()) continue;
        const QString reason = match.captured(2).trimmed();
        skipped << match.captured(1) + ": " + (reason.isEmpty() ? "no reason given" : reason);
    }
    return skipped;
}

}  // namespace

int execReportingSkips(QObject* test, int argc, char** argv) {
    // A second log in plain text, in a file, which QtTest writes beside the one the caller
    // asked for (standard output when none).
    QTemporaryDir dir;
    if (!dir.isValid()) return QTest::qExec(test, argc, argv);
    const QByteArray logFile = dir.filePath(QStringLiteral("log.txt")).toLocal8Bit();
    std::vector<QByteArray> added;
    bool loggerChosen = false;
    for (int i = 1; i < argc; ++i) loggerChosen = loggerChosen || QByteArray(argv[i]) == "-o";
    if (!loggerChosen) added = {"-o", "-,txt"};
    added.push_back("-o");
    added.push_back(logFile + ",txt");
    std::vector<char*> arguments(argv, argv + argc);
    for (QByteArray& argument : added) arguments.push_back(argument.data());
    arguments.push_back(nullptr);

    const int failed = QTest::qExec(test, static_cast<int>(arguments.size()) - 1, arguments.data());
    if (failed != 0) return failed == kSkippedExitCode ? 1 : failed;  // a failure stays one
    QFile log(QString::fromLocal8Bit(logFile));
    if (!log.open(QIODevice::ReadOnly)) return 0;
    const QStringList skipped = skippedIn(QString::fromUtf8(log.readAll()));
    if (skipped.isEmpty()) return 0;
    for (const QString& line : skipped) std::printf("Skipped: %s\n", qPrintable(line));
    std::fflush(stdout);
    return kSkippedExitCode;
}

}  // namespace zu::test

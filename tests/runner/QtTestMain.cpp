#include "tests/runner/QtTestMain.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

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

// Whether QtTest's log to standard output reaches it. On Windows it reaches a console but not a
// pipe or a file (CTest's capture, here under Wine): there the log is written to the file only
// and copied out after the run, so that a failure's messages show in CTest's output.
bool standardOutputTakesTheLog() {
#ifdef _WIN32
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
#else
    return true;
#endif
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
    const bool copyLogAfterwards = !loggerChosen && !standardOutputTakesTheLog();
    if (!loggerChosen && !copyLogAfterwards) added = {"-o", "-,txt"};
    added.push_back("-o");
    added.push_back(logFile + ",txt");
    std::vector<char*> arguments(argv, argv + argc);
    for (QByteArray& argument : added) arguments.push_back(argument.data());
    arguments.push_back(nullptr);

    const int failed = QTest::qExec(test, static_cast<int>(arguments.size()) - 1, arguments.data());
    QFile log(QString::fromLocal8Bit(logFile));
    const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    if (copyLogAfterwards) {
        // Written in text mode, which ends each line with CR LF again.
        const QByteArray lines = QByteArray(text).replace("\r\n", "\n");
        std::fwrite(lines.constData(), 1, static_cast<size_t>(lines.size()), stdout);
        std::fflush(stdout);
    }
    if (failed != 0) return failed == kSkippedExitCode ? 1 : failed;  // a failure stays one
    const QStringList skipped = skippedIn(QString::fromUtf8(text));
    if (skipped.isEmpty()) return 0;
    for (const QString& line : skipped) std::printf("Skipped: %s\n", qPrintable(line));
    std::fflush(stdout);
    return kSkippedExitCode;
}

}  // namespace zu::test

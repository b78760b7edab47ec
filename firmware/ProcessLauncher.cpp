#include "firmware/ProcessLauncher.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zu {

bool QtProcessLauncher::startDetached(const QString& program, const QStringList& arguments,
                                      const QString& standardOutputFile) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(standardOutputFile, QIODevice::Truncate);
#ifdef Q_OS_WIN
    // The client shows its progress in a console window of its own, shown normally.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->flags &= ~static_cast<DWORD>(CREATE_NO_WINDOW);
        args->flags |= CREATE_NEW_CONSOLE;
    });
#endif
    return process.startDetached();
}

}  // namespace zu

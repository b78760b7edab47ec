#pragma once

#include <QString>
#include <QStringList>

namespace zu {

// Starts a program detached from the tool (never waited for), with an argument list and no
// shell, its standard output going to a file that already exists. Tests put a recording
// launcher in its place.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Whether the process started; the firmware tab does not look at it.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& standardOutputFile) = 0;
};

// QProcess::startDetached; on Windows the program gets a console window of its own.
class QtProcessLauncher final : public ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& standardOutputFile) override;
};

}  // namespace zu

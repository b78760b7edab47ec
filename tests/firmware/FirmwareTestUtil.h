/*
 * Lets tests drive the firmware tab without starting a process: its launcher only records each
 * start, with the number of message boxes shown by then. The fixture makes a temporary folder the
 * current directory while it lives, so relative file names end up there. That directory belongs to
 * the whole process, so fixtures must not overlap.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "firmware/FirmwareTab.h"
#include "firmware/ProcessLauncher.h"
#include "tests/support/TestContext.h"

namespace zu::test {

// Records every start instead of starting anything.
struct RecordingLauncher final : ProcessLauncher {
    struct Start {
        QString program;
        QStringList arguments;
        QString standardOutputFile;
        int boxesShownBefore;  // message boxes already shown when the client started
    };
    explicit RecordingLauncher(const RecordingMessageSink& messages) : m_messages(messages) {}
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& standardOutputFile) override {
        starts.push_back(
            {program, arguments, standardOutputFile, static_cast<int>(m_messages.boxes.size())});
        return true;
    }
    std::vector<Start> starts;

private:
    const RecordingMessageSink& m_messages;
};

// The tab on a test context, in a fresh working directory that is removed afterwards.
struct FirmwareFixture {
    FirmwareFixture() : launcher(tc.messages) {
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        tab = std::make_unique<FirmwareTab>(&tc.window, tc.ctx);
        tab->setLauncher(launcher);
    }
    ~FirmwareFixture() {
        // The tab goes first, while the launcher and context it was given still exist. The
        // directory is left before dir deletes it, which Windows would refuse for a current
        // directory.
        tab.reset();
        QDir::setCurrent(previousDir);
    }

    QString file(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }
    // A missing file reads as empty too; where that matters, test for existence.
    QByteArray read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString previousDir;
    // Declared before launcher, which keeps a reference to its messages.
    TestContext tc;
    RecordingLauncher launcher;
    std::unique_ptr<FirmwareTab> tab;
};

}  // namespace zu::test

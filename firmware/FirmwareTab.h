#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/AppContext.h"
#include "firmware/ProcessLauncher.h"

class QLineEdit;
class QWidget;

namespace zu {

// Tab 3, "Upgrade de Firmware": picks a firmware file, starts the TFTP client zutftp on it
// with its output going to "saida.txt", and 22 housekeeping ticks later shows the first line
// of that output (through the copy "said.txt"), or a hint when it is empty.
class FirmwareTab final : public QObject {
public:
    // The file-open dialog: the chosen file's path, or empty when the user cancelled.
    using OpenFileDialog = std::function<QString(QWidget* parent)>;

    FirmwareTab(QWidget* tabSheet, AppContext& ctx);

    void Button5Click();  // "Firmware": choose the file
    void Button4Click();  // "Upgrade de Firmware": start the upload
    void Timer4Timer();   // the result check, once the housekeeping tick made it due

    // Test seams; the defaults are QFileDialog and QProcess.
    void setFileDialog(OpenFileDialog dialog) { m_fileDialog = std::move(dialog); }
    void setLauncher(ProcessLauncher& launcher) { m_launcher = &launcher; }

    // The client: zutftp next to this program's executable, never looked up through PATH.
    static QString clientProgram();
    // The address of a terminal in firmware-loading mode (fixed at build time).
    static QString ipUpgrade();
    // Where "saida.txt" and "said.txt" go: the working folder, or, when no file can be made
    // there (an installation folder under Program Files, started from the Start menu), the
    // user's own folder (%LOCALAPPDATA%\ZuProgramas on Windows), made on demand.
    static QString resultFolder();
    static QString ownFolder();

    static const QString kConfirmMessage;
    static const QString kNoOutputHint;
    static const QString kOutputFile;  // the client's standard output
    static const QString kCopyFile;    // the copy the result check reads

private:
    void copyOutputForCheck(const QString& from, const QString& to);

    AppContext& m_ctx;
    QLineEdit* m_edit35;
    QString m_resultFolder;  // of the last start; the check reads there
    OpenFileDialog m_fileDialog;
    QtProcessLauncher m_defaultLauncher;
    ProcessLauncher* m_launcher = &m_defaultLauncher;
};

}  // namespace zu

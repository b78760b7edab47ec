#include "firmware/FirmwareTab.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include "core/Guard.h"
#include "core/ResultFile.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"

#ifndef ZU_IPUPGRADE
#error "ZU_IPUPGRADE (the firmware-loading address) must be defined by the build"
#endif

namespace zu {

const QString FirmwareTab::kConfirmMessage = QStringLiteral("Confirme,aguarde até confirmação..");
const QString FirmwareTab::kNoOutputHint =
    QStringLiteral("Verifique se terminal esta ligado e se foi apertada as 3 teclas");
const QString FirmwareTab::kOutputFile = QStringLiteral("saida.txt");
const QString FirmwareTab::kCopyFile = QStringLiteral("said.txt");

namespace {

// Re-enables Timer4 when the result check ends, however it ends.
class TimerPause {
public:
    explicit TimerPause(QTimer* timer) : m_timer(timer) {
        if (m_timer) m_timer->stop();
    }
    ~TimerPause() {
        if (m_timer) m_timer->start();
    }
    TimerPause(const TimerPause&) = delete;
    TimerPause& operator=(const TimerPause&) = delete;

private:
    QTimer* m_timer;
};

// Puts the current directory back, also when the dialog throws.
class CurrentDirKeeper {
public:
    CurrentDirKeeper() : m_path(QDir::currentPath()) {}
    ~CurrentDirKeeper() { QDir::setCurrent(m_path); }
    CurrentDirKeeper(const CurrentDirKeeper&) = delete;
    CurrentDirKeeper& operator=(const CurrentDirKeeper&) = delete;

private:
    QString m_path;
};

QString platformOpenFileDialog(QWidget* parent) { return QFileDialog::getOpenFileName(parent); }

// Whether a file can be made in the folder: tried, since rights (Windows' access lists above
// all) are not what the file attributes say.
bool canCreateFilesIn(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("zuprogramas-XXXXXX.tmp")));
    return probe.open();
}

}  // namespace

QString FirmwareTab::ownFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ZuProgramas");
}

QString FirmwareTab::resultFolder() {
    QString current = QDir::currentPath();
    if (canCreateFilesIn(current)) return current;
    QString own = ownFolder();
    if (QDir().mkpath(own) && canCreateFilesIn(own)) return own;
    return current;  // neither: the start fails there, as it would have
}

FirmwareTab::FirmwareTab(QWidget* tabSheet, AppContext& ctx)
    : QObject(tabSheet), m_ctx(ctx), m_fileDialog(&platformOpenFileDialog) {
    const QFont boxFont = ui::msSansSerif(19, true);
    const QFont buttonFont = ui::msSansSerif(11, true);
    QGroupBox* groupBox1 =
        ui::makeGroupBox(tabSheet, "GroupBox1", QStringLiteral("Upgrade Firmware"),
                         QRect(43, 191, 705, 133), boxFont);
    m_edit35 = ui::makeEdit(groupBox1, "Edit35", QRect(124, 39, 377, 32), boxFont, Qt::black);
    QPushButton* button5 = ui::makeButton(groupBox1, "Button5", QStringLiteral("Firmware"),
                                          QRect(507, 38, 75, 27), buttonFont);
    QPushButton* button4 =
        ui::makeButton(groupBox1, "Button4", QStringLiteral("Upgrade de Firmware"),
                       QRect(285, 81, 156, 30), buttonFont);
    QWidget::setTabOrder(button4, m_edit35);
    QWidget::setTabOrder(m_edit35, button5);

    wire(button5, &QPushButton::clicked, this, m_ctx.messages, [this] { Button5Click(); });
    wire(button4, &QPushButton::clicked, this, m_ctx.messages, [this] { Button4Click(); });
    if (m_ctx.Timer4)
        wire(m_ctx.Timer4, &QTimer::timeout, this, m_ctx.messages, [this] { Timer4Timer(); });
}

QString FirmwareTab::clientProgram() {
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/zutftp.exe");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/zutftp");
#endif
}

QString FirmwareTab::ipUpgrade() { return QStringLiteral(ZU_IPUPGRADE); }

void FirmwareTab::Button5Click() {
    const CurrentDirKeeper keeper;
    const QString chosen = m_fileDialog(m_edit35->window());
    if (!chosen.isEmpty()) m_edit35->setText(QDir::toNativeSeparators(chosen));
}

void FirmwareTab::Button4Click() {
    const QString path = m_edit35->text();
    m_ctx.messages.showMessage(kConfirmMessage);
    m_ctx.estado.ContUpgrade = 0;
    m_ctx.estado.EstadoUpgrade = UpgradeState::Waiting;

    // Emptied before every start, so the check never reads an earlier upload's output.
    m_resultFolder = resultFolder();
    const QString output = QDir(m_resultFolder).absoluteFilePath(kOutputFile);
    QFile file(output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.close();
    m_launcher->startDetached(
        clientProgram(), {QStringLiteral("-i"), ipUpgrade(), QStringLiteral("put"), path}, output);
}

void FirmwareTab::Timer4Timer() {
    if (m_ctx.estado.EstadoUpgrade != UpgradeState::ResultDue) return;
    m_ctx.estado.EstadoUpgrade = UpgradeState::Idle;
    m_ctx.estado.ContUpgrade = 0;
    const TimerPause pause(m_ctx.Timer4);

    const QDir here = m_resultFolder.isEmpty() ? QDir::current() : QDir(m_resultFolder);
    const QString copy = here.absoluteFilePath(kCopyFile);
    copyOutputForCheck(here.absoluteFilePath(kOutputFile), copy);
    m_ctx.pauseMs(200);
    if (resultFileSize(copy) == 0) {
        m_ctx.messages.showMessage(kNoOutputHint);
        return;
    }
    m_ctx.pauseMs(200);
    m_ctx.messages.showMessage(decodeClientText(firstLineOf(copy)));
}

// Copies the client's output over the copy the check reads. When the output cannot be
// copied (gone, or unreadable), the copy is left empty: the check then shows the hint, as
// for a client that wrote nothing, instead of an earlier upload's result. When not even an
// empty copy can be made, the check's file steps report the error.
void FirmwareTab::copyOutputForCheck(const QString& from, const QString& to) {
    QFile::remove(to);
    if (QFile::copy(from, to)) return;
    QFile empty(to);
    if (empty.open(QIODevice::WriteOnly | QIODevice::Truncate)) empty.close();
}

}  // namespace zu

// "Upgrade de Firmware" with the real zutftp against a TFTP server on 127.0.0.1 (Debian's
// tftpd-hpa on Linux, and the emulated terminal's firmware-loading server everywhere): the
// launch, 22 housekeeping ticks driven by hand, and the result check.

#include <QFile>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/Housekeeping.h"
#include "emulator/loader/TftpUdpServer.h"
#include "tests/firmware/FirmwareTestUtil.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/TempDir.h"
#ifndef Q_OS_WIN
#include "tests/support/TftpdServer.h"
#endif

using namespace zu;
using namespace zu::test;

namespace {

// The production launcher, pointed at the test server: the address becomes 127.0.0.1 and the
// server's port is added (the tool itself never passes a port).
class TestServerLauncher final : public ProcessLauncher {
public:
    explicit TestServerLauncher(unsigned short port) : m_port(port) {}
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& standardOutputFile) override {
        QStringList redirected = arguments;
        redirected[1] = QStringLiteral("127.0.0.1");
        redirected.prepend(QString::number(m_port));
        redirected.prepend(QStringLiteral("-p"));
        return m_real.startDetached(program, redirected, standardOutputFile);
    }

private:
    unsigned short m_port;
    QtProcessLauncher m_real;
};

QByteArray firmwareImage(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = static_cast<char>((i * 37 + i / 300) & 0xFF);
    return b;
}

}  // namespace

// Presses "Upgrade de Firmware" with the client pointed at the server on `port`, waits for the
// client's outcome, then drives 22 housekeeping ticks and the result check; the one message
// the user sees.
QStringList uploadThroughTheTab(unsigned short port, const QByteArray& image) {
    FirmwareFixture f;
    TestServerLauncher launcher(port);
    f.tab->setLauncher(launcher);
    f.write("zu firmware v2.bin", image);
    zu::test::child<QLineEdit>(f.tc.window, "Edit35")->setText(f.file("zu firmware v2.bin"));

    f.tab->Button4Click();
    // The tool never waits for the client; the test does, before the ticks it drives.
    if (!QTest::qWaitFor([&] { return f.read("saida.txt").contains('\n'); }, 15000)) return {};
    for (int i = 0; i < 22; ++i) Timer3Timer(f.tc.estado);
    f.tc.messages.boxes.clear();
    f.tab->Timer4Timer();
    return f.tc.messages.messages();
}

class FirmwareEndToEndTest : public QObject {
    Q_OBJECT

private slots:
#ifndef Q_OS_WIN
    void uploadIsReportedWithTheClientsSuccessLine() {
        if (const auto why = TftpdServer::skipReason(); !why.empty()) QSKIP(why.c_str());
        TempDir serverDir;
        const auto upload = serverDir.path() / "upload";
        std::filesystem::create_directory(upload);
        TftpdServer server(upload);
        QVERIFY2(server.start(), "tftpd-hpa did not start");

        const QByteArray image = firmwareImage(300 * 1024 + 17);
        const QStringList shown = uploadThroughTheTab(server.port(), image);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(
                     QStringLiteral("Enviado com sucesso: %1 bytes em ").arg(image.size())),
                 qPrintable(shown[0]));
        QFile stored(QString::fromStdString((upload / "zu firmware v2.bin").string()));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll() == image);
    }
#endif

    void uploadToAnEmulatedTerminalIsReported() {
        std::mutex mutex;
        QByteArray stored;
        emu::tftp::ServerSettings settings;
        settings.store = [&](zu::tftp::Bytes bytes) {
            const std::lock_guard lock(mutex);
            stored = QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<qsizetype>(bytes.size()));
            return std::string();
        };
        emu::tftp::TftpUdpServer server("127.0.0.1", 0, settings);

        const QByteArray image = firmwareImage(200 * 1024 + 5);
        const QStringList shown = uploadThroughTheTab(server.port(), image);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(
                     QStringLiteral("Enviado com sucesso: %1 bytes em ").arg(image.size())),
                 qPrintable(shown[0]));
        // The server keeps the image just after its last acknowledgement went out.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     const std::lock_guard lock(mutex);
                                     return stored == image;
                                 }()),
                                 5000);
    }
};

ZU_QTEST_MAIN(FirmwareEndToEndTest)
#include "FirmwareEndToEndTest.moc"

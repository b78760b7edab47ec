// Windows: the firmware client started by the tab inherits the output file and nothing else,
// not the sockets of the link that are open in the tool at that moment.
#include <winsock2.h>  // and windows.h after it

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "firmware/ProcessLauncher.h"
#include "tests/runner/QtTestMain.h"

namespace {

// An inheritable listening socket on 127.0.0.1, as a program's own sockets are by default.
class InheritableListener {
public:
    InheritableListener() {
        WSADATA wsa;
        ::WSAStartup(MAKEWORD(2, 2), &wsa);
        m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ::SetHandleInformation(reinterpret_cast<HANDLE>(m_socket), HANDLE_FLAG_INHERIT,
                               HANDLE_FLAG_INHERIT);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_ok = ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(m_socket, 1) == 0;
    }
    ~InheritableListener() {
        ::closesocket(m_socket);
        ::WSACleanup();
    }
    InheritableListener(const InheritableListener&) = delete;
    InheritableListener& operator=(const InheritableListener&) = delete;

    bool ok() const { return m_ok; }
    QString probeArgument() const {
        return QStringLiteral("socket:") + QString::number(static_cast<qulonglong>(m_socket));
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
    bool m_ok = false;
};

// An inheritable handle to a file of the tool's (a log, say), open while the client starts.
class InheritableFile {
public:
    explicit InheritableFile(const QString& path) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        m_handle = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~InheritableFile() {
        if (ok()) ::CloseHandle(m_handle);
    }
    InheritableFile(const InheritableFile&) = delete;
    InheritableFile& operator=(const InheritableFile&) = delete;

    bool ok() const { return m_handle != INVALID_HANDLE_VALUE; }
    QString probeArgument(const QString& marker) const {
        return QStringLiteral("file:%1:%2")
            .arg(static_cast<qulonglong>(reinterpret_cast<ULONG_PTR>(m_handle)))
            .arg(marker);
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

const QString kMarker = QStringLiteral("zu-tool-log-marker");

QString probe() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/handle_probe.exe");
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The probe's answer once it has written all of it (bounded wait).
QByteArray answerIn(const QString& path) {
    QByteArray text;
    for (int i = 0; i < 300 && !text.contains("done"); ++i) {
        QTest::qWait(50);
        text = readAll(path);
    }
    return text;
}

}  // namespace

class LauncherInheritanceTest : public QObject {
    Q_OBJECT

private slots:
    void clientInheritsOnlyTheOutputFile() {
        InheritableListener listener;
        QVERIFY(listener.ok());
        QTemporaryDir dir;
        InheritableFile log(dir.filePath(kMarker + ".log"));
        QVERIFY(log.ok());
        const QString output = dir.filePath("saida.txt");
        QFile(output).open(QIODevice::WriteOnly);

        zu::QtProcessLauncher launcher;
        QVERIFY(launcher.startDetached(
            probe(), {log.probeArgument(kMarker), listener.probeArgument()}, output));
        const QByteArray answer = answerIn(output);
        // The output file reached it (it wrote there); the tool's own file and socket did not.
        QVERIFY2(answer.contains("done"), answer.constData());
        QVERIFY2(answer.contains(log.probeArgument(kMarker).toUtf8() + " not-inherited"),
                 answer.constData());
        QVERIFY2(answer.contains(listener.probeArgument().toUtf8() + " not-inherited"),
                 answer.constData());
    }

    // Started the plain way, the same probe does see the tool's file: the check above can fail.
    void plainStartPassesHandlesOn() {
        QTemporaryDir dir;
        InheritableFile log(dir.filePath(kMarker + ".log"));
        QVERIFY(log.ok());
        const QString output = dir.filePath("saida.txt");
        QProcess process;
        process.setProgram(probe());
        process.setArguments({log.probeArgument(kMarker)});
        process.setStandardOutputFile(output);
        QVERIFY(process.startDetached());
        const QByteArray answer = answerIn(output);
        QVERIFY2(answer.contains(log.probeArgument(kMarker).toUtf8() + " inherited"),
                 answer.constData());
    }
};

ZU_QTEST_MAIN(LauncherInheritanceTest)
#include "LauncherInheritanceTest.moc"

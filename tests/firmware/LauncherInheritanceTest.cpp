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
    QString number() const { return QString::number(static_cast<qulonglong>(m_socket)); }

private:
    SOCKET m_socket = INVALID_SOCKET;
    bool m_ok = false;
};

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
        const QString output = dir.filePath("saida.txt");
        QFile(output).open(QIODevice::WriteOnly);

        zu::QtProcessLauncher launcher;
        QVERIFY(launcher.startDetached(probe(), {listener.number()}, output));
        const QByteArray answer = answerIn(output);
        // The output file reached it (it wrote there), the socket did not.
        QVERIFY2(answer.contains("done"), answer.constData());
        QVERIFY2(answer.contains("socket " + listener.number().toLatin1() + " not-inherited"),
                 answer.constData());
        QVERIFY2(answer.contains("stderr none"), answer.constData());
    }

    // The same probe started the plain way does see the socket: the check above can fail.
    void plainStartPassesTheSocketOn() {
        InheritableListener listener;
        QVERIFY(listener.ok());
        QTemporaryDir dir;
        const QString output = dir.filePath("saida.txt");
        QProcess process;
        process.setProgram(probe());
        process.setArguments({listener.number()});
        process.setStandardOutputFile(output);
        QVERIFY(process.startDetached());
        const QByteArray answer = answerIn(output);
        QVERIFY2(answer.contains("socket " + listener.number().toLatin1() + " inherited"),
                 answer.constData());
    }
};

QTEST_MAIN(LauncherInheritanceTest)
#include "LauncherInheritanceTest.moc"

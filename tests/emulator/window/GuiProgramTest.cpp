// zuemu-gui started as a user starts it: its answers on the command line alone, and its
// windows on a real X server (Xvfb, xcb platform), where Qt's own -display lives next to ours.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include "tests/runner/QtTestMain.h"

namespace {

const QString kGui = QStringLiteral(ZUEMU_GUI_PATH);
const QString kZuemu = QStringLiteral(ZUEMU_PATH);

struct Outcome {
    int status = -1;  // -1: did not end in time, or crashed
    QString out, err;
};

Outcome run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            int boundMs = 30000) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Outcome o;
    if (!process.waitForFinished(boundMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        o.status = process.exitCode();
    }
    o.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(process.readAllStandardError());
    return o;
}

// The options a usage lists: the names that start its lines beginning with "  -".
QStringList optionsListed(const QString& usage) {
    QStringList names;
    for (const QString& line : usage.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("  -"))) continue;
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
            if (!word.startsWith(u'-')) break;
            names << (word.endsWith(u',') ? word.chopped(1) : word);
        }
    }
    return names;
}

// A TCP port on 127.0.0.1 that the system assigned and that listens without answering, for
// the emulated terminal to connect to.
class SilentListener {
public:
    SilentListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// The number of different pixel values in an XWD image (xwd's output, 24 or 32 bits a pixel):
// one for a window that was mapped but never drawn, many for a drawn terminal window.
int distinctPixels(const QByteArray& xwd) {
    const auto* bytes = reinterpret_cast<const uchar*>(xwd.constData());
    auto field = [&](int index) {
        return qFromBigEndian<quint32>(bytes + std::ptrdiff_t{4} * index);
    };
    if (xwd.size() < 100) return 0;
    const quint32 headerSize = field(0), width = field(4), height = field(5),
                  bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const qint64 start = qint64(headerSize) + 12 * qint64(colours);
    const quint32 step = bitsPerPixel / 8;
    if ((step != 3 && step != 4) || qint64(width) * step > bytesPerLine ||
        start + qint64(bytesPerLine) * height > xwd.size())
        return 0;
    QSet<quint32> values;
    for (quint32 y = 0; y < height; ++y) {
        const uchar* row = bytes + start + qint64(y) * bytesPerLine;
        for (quint32 x = 0; x < width; ++x) {
            const uchar* pixel = row + size_t{x} * step;
            values.insert(pixel[0] | pixel[1] << 8 | pixel[2] << 16);
        }
    }
    return static_cast<int>(values.size());
}

}  // namespace

class GuiProgramTest : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: zuemu-gui [options]"
                            << "";
        QTest::newRow("--help") << QStringList{"--lcd", "20x4", "--help"} << 0
                                << "zuemu-gui opens one window per terminal"
                                << "";
        QTest::newRow("unknown") << QStringList{"--bogus"} << 2 << ""
                                 << "zuemu-gui: unknown option '--bogus'";
        QTest::newRow("bad size") << QStringList{"--lcd", "16x4"} << 2 << ""
                                  << "--lcd must be 16x2, 40x2 or 20x4";
        // The old display-size option: refused with a pointer to --lcd, never taken by Qt as
        // an X display (which aborted the program).
        QTest::newRow("old --display")
            << QStringList{"--number", "1", "--display", "16x2"} << 2 << ""
            << "the display size is set with --lcd";
        QTest::newRow("zuemu only") << QStringList{"--stdin"} << 2 << ""
                                    << "zuemu-gui: --stdin is for zuemu, not zuemu-gui";
        QTest::newRow("Qt value missing") << QStringList{"--lcd", "20x4", "-style"} << 2 << ""
                                          << "Qt's option -style needs a value";
    }

    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", ":65535");  // no server: nothing here may open a window
        const Outcome o = run(kGui, args, env);
        QCOMPARE(o.status, status);
        QVERIFY2(o.out.contains(out), qPrintable(o.out));
        QVERIFY2(o.err.contains(err), qPrintable(o.err));
        if (status != 0) QCOMPARE(o.out, QString());
    }

    // What zuemu-gui --help lists, it takes; what zuemu lists and zuemu-gui leaves out, it
    // refuses. Each option is tried as "OPTION --help --help": a value it needs is the first
    // --help, and the second shows the usage, so no try gets as far as opening a window.
    void usageListsOnlyTheOptionsItTakes() {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", ":65535");  // no server: nothing here may open a window
        const Outcome gui = run(kGui, {"--help"}, env);
        const Outcome zuemu = run(kZuemu, {"--help"}, env);
        QCOMPARE(gui.status, 0);
        QCOMPARE(zuemu.status, 0);
        const QStringList listed = optionsListed(gui.out);
        const QStringList zuemuListed = optionsListed(zuemu.out);
        QVERIFY2(listed.size() >= 20, qPrintable(gui.out));
        QStringList refused;
        for (const QString& option : zuemuListed) {
            const Outcome o = run(kGui, {option, "--help", "--help"}, env);
            QVERIFY2(o.status == 0 || o.status == 2, qPrintable(option + ": " + o.err));
            const bool refusedAsZuemus =
                o.err.contains(option + " is for zuemu, not zuemu-gui (see --help)");
            QVERIFY2(refusedAsZuemus != listed.contains(option), qPrintable(option + ": " + o.err));
            QVERIFY2(!o.err.contains("unknown option"), qPrintable(option + ": " + o.err));
            if (refusedAsZuemus) refused << option;
        }
        QCOMPARE(refused, (QStringList{"--stdin", "--exit-at-eof", "--print", "--status"}));
        for (const QString& option : listed)
            QVERIFY2(zuemuListed.contains(option), qPrintable(option));
    }

    void initTestCase() {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) return;  // the window test skips; the command-line test runs
        m_xvfb.setProgram(xvfb);
        // Xvfb picks a free display number and writes it to the given descriptor (stdout).
        // -noreset: without it the server resets when its last client leaves, and a window that
        // opens during the reset finds no display.
        m_xvfb.setArguments(
            {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
        m_xvfb.start();
        QDeadlineTimer deadline(20000);
        while (!m_xvfb.canReadLine() && !deadline.hasExpired() &&
               m_xvfb.state() != QProcess::NotRunning)
            m_xvfb.waitForReadyRead(200);
        QVERIFY2(m_xvfb.canReadLine(), qPrintable(m_xvfb.readAllStandardError()));
        m_display = ":" + QString::fromLatin1(m_xvfb.readLine()).trimmed();
    }

    void cleanupTestCase() {
        if (m_xvfb.state() == QProcess::NotRunning) return;
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000)) m_xvfb.kill();
        m_xvfb.waitForFinished();
    }

    void windowOnX_data() {
        QTest::addColumn<bool>("displayVariable");
        QTest::addColumn<QStringList>("before");  // Qt's options ahead of ours
        QTest::addColumn<QStringList>("after");   // and after them
        QTest::newRow("DISPLAY") << true << QStringList{} << QStringList{};
        QTest::newRow("-display after") << false << QStringList{} << QStringList{"-display"};
        QTest::newRow("--display before") << false << QStringList{"--display"} << QStringList{};
    }

    // The window comes up on the X server, is drawn, and the program ends by itself.
    void windowOnX() {
        if (m_display.isEmpty()) QSKIP("Xvfb is not installed (package xvfb)");
        QFETCH(bool, displayVariable);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const QString xwininfo = QStandardPaths::findExecutable("xwininfo");
        const QString xwd = QStandardPaths::findExecutable("xwd");
        QVERIFY2(!xwininfo.isEmpty() && !xwd.isEmpty(),
                 "needs xwininfo and xwd (x11-utils, x11-apps)");

        SilentListener listener;
        QVERIFY(listener.port() != 0);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        if (displayVariable)
            env.insert("DISPLAY", m_display);
        else
            env.remove("DISPLAY");
        QStringList args;
        if (!before.isEmpty()) args << before << m_display;
        args << "--lcd"
             << "20x4"
             << "--number"
             << "7"
             << "--port" << QString::number(listener.port()) << "--duration"
             << "6000";
        if (!after.isEmpty()) args << after << m_display;

        QProcess gui;
        gui.setProcessEnvironment(env);
        gui.start(kGui, args);
        QVERIFY2(gui.waitForStarted(10000), qPrintable(gui.errorString()));

        // While it runs: find the terminal's window, mapped, and grab what it shows.
        auto x = QProcessEnvironment::systemEnvironment();
        x.insert("DISPLAY", m_display);
        QString info;
        int pixels = 0;
        while (gui.state() == QProcess::Running && pixels < 16) {
            info = run(xwininfo, {"-name", "zuemu - terminal 7"}, x, 10000).out;
            const auto id = QRegularExpression("Window id: (0x[0-9a-f]+)").match(info);
            if (id.hasMatch() && info.contains("Map State: IsViewable")) {
                QProcess grab;
                grab.setProcessEnvironment(x);
                grab.start(xwd, {"-id", id.captured(1), "-silent"});
                if (grab.waitForFinished(10000))
                    pixels = distinctPixels(grab.readAllStandardOutput());
            }
            if (pixels < 16) gui.waitForFinished(200);
        }
        QVERIFY2(gui.waitForFinished(30000) || gui.state() == QProcess::NotRunning, "did not end");
        const QString err = QString::fromLocal8Bit(gui.readAllStandardError());
        QVERIFY2(gui.exitStatus() == QProcess::NormalExit, qPrintable("crashed: " + err));
        QVERIFY2(gui.exitCode() == 0, qPrintable(err));
        QVERIFY2(info.contains("Map State: IsViewable"), qPrintable(info + err));
        QVERIFY2(pixels >= 16, qPrintable(QString("%1 colours in the window").arg(pixels)));
        qInfo("window on %s drawn with %d colours", qPrintable(m_display), pixels);
    }

private:
    QProcess m_xvfb;
    QString m_display;
};

ZU_QTEST_GUILESS_MAIN(GuiProgramTest)
#include "GuiProgramTest.moc"

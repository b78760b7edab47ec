// Draws the service tool and the emulator window and saves them as PNGs:
//   zu_screenshots OUTDIR [PORT]
// The tool runs over the real link library on 127.0.0.1, port PORT (default: one the system
// picks; the pictures of the guide show 1001), with two emulated terminals: it sends a text
// from the console to the first one, reads terminal 1's configuration, uploads a file with
// the firmware tab's real client to an emulated terminal in firmware-loading mode, and
// captures the three tabs (the third with the upload's outcome box), the emulator windows
// and both side by side. It fails when a picture cannot be drawn (null or one colour), or
// when what it shows did not happen: the text not on the emulated display, the record not
// the terminal's, the upload not reported as sent.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/Form1.h"
#include "app/QtMessageSink.h"
#include "core/Messages.h"
#include "emulator/Emulator.h"
#include "emulator/loader/TftpUdpServer.h"
#include "emulator/window/LcdDisplay.h"
#include "emulator/window/TerminalWindow.h"
#include "firmware/FirmwareTab.h"
#include "firmware/ProcessLauncher.h"
#include "link/ZuCommLink.h"
#include "tests/support/RecordingMessageSink.h"
#include "ui/Fonts.h"

namespace {

using zu::emu::Terminal;
using zu::emu::TerminalWindow;

bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A picture is drawn when it exists and holds more than one colour.
bool drawn(const QImage& image) {
    if (image.isNull() || image.width() < 8 || image.height() < 8) return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return true;
    return false;
}

class Shooter {
public:
    explicit Shooter(QString dir) : m_dir(std::move(dir)) {}

    void save(const QImage& image, const QString& name) {
        const QString path = m_dir + "/" + name;
        if (!drawn(image)) {
            fail("nothing drawn for " + name);
        } else if (!image.save(path)) {
            fail("cannot write " + path);
        } else {
            std::printf("wrote %s (%dx%d)\n", qPrintable(path), image.width(), image.height());
        }
    }
    void fail(const QString& why) {
        std::fprintf(stderr, "zu_screenshots: %s\n", qPrintable(why));
        m_failed = true;
    }
    bool failed() const { return m_failed; }

private:
    QString m_dir;
    bool m_failed = false;
};

// Records every box; the box asked for next is also shown as the tool shows it (the
// production box), pictured over the window where it leaves what it is about in sight, with
// a frame, and closed.
class PicturingMessageSink final : public zu::MessageSink {
public:
    void setWindow(QWidget& window) {
        m_window = &window;
        m_boxes.setParentWindow(&window);
    }
    void showMessage(const QString& text) override {
        recorded.showMessage(text);
        if (m_pictureNext) showAndPicture([&] { m_boxes.showMessage(text); });
    }
    void showError(const QString& text) override {
        recorded.showError(text);
        if (m_pictureNext) showAndPicture([&] { m_boxes.showError(text); });
    }
    // The next box is shown and pictured over the window, its top left corner where `place`
    // says for its size.
    void pictureNextBox(std::function<QPoint(QSize)> place) {
        m_pictureNext = true;
        m_place = std::move(place);
    }
    const QImage& picture() const { return m_picture; }

    zu::RecordingMessageSink recorded;

private:
    void showAndPicture(const std::function<void()>& show) {
        m_pictureNext = false;
        if (!m_window) return;
        QTimer::singleShot(300, m_window, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            QImage out = m_window->grab().toImage();
            const QImage boxImage = box->grab().toImage();
            const QRect where(m_place(boxImage.size()), boxImage.size());
            QPainter p(&out);
            p.drawImage(where.topLeft(), boxImage);
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.drawRect(where.adjusted(-1, -1, 0, 0));
            p.end();
            m_picture = out;
            box->close();
        });
        show();  // the box's own event loop, until the timer above closes it
    }

    QWidget* m_window = nullptr;
    zu::QtMessageSink m_boxes;
    bool m_pictureNext = false;
    std::function<QPoint(QSize)> m_place;
    QImage m_picture;
};

QImage sideBySide(const QImage& left, const QImage& right) {
    constexpr int kGap = 16;
    QImage out(left.width() + kGap + right.width(), std::max(left.height(), right.height()),
               QImage::Format_RGB32);
    out.fill(QColor(0x3a, 0x3f, 0x44));
    QPainter p(&out);
    p.drawImage(0, 0, left);
    p.drawImage(left.width() + kGap, 0, right);
    return out;
}

void click(QWidget& root, const char* name) {
    if (auto* button = root.findChild<QPushButton*>(name)) button->click();
}

void setText(QWidget& root, const char* name, const QString& text) {
    if (auto* edit = root.findChild<QLineEdit*>(name)) edit->setText(text);
}

bool displayStartsWith(const Terminal& terminal, int line, const std::string& text) {
    const auto lines = terminal.displayLines();
    return line < int(lines.size()) && lines[size_t(line)].rfind(text, 0) == 0;
}

// Presses "Iniciar Sistema"; the port the link listens on, or 0 when it did not open.
int startLink(zu::Form1& form, zu::ZuCommLink& link, const zu::RecordingMessageSink& messages) {
    form.showCentred();
    click(form, "BtIniciar");
    const int port = QString::fromStdString(link.ZuPorta()).toInt();
    return messages.boxes.empty() ? port : 0;
}

// Terminal 1: 16x2 display, 16 keys; terminal 2: 20x4 display, QWERTY; both on the link's port.
std::pair<zu::emu::TerminalOptions, zu::emu::TerminalOptions> twoTerminals(int port) {
    zu::emu::TerminalOptions first;
    first.number = 1;
    first.port = static_cast<uint16_t>(port);
    zu::emu::TerminalOptions second = first;
    second.number = 2;
    second.display = zu::emu::Display::D20x4;
    second.keyboard = zu::emu::Keyboard::Qwerty;
    return {first, second};
}

// From the console: a text on each terminal's display, then the interface text, the actuation
// output and the scale query to terminal 1; and keys from terminal 1's keypad to the key list.
void driveConsole(zu::Form1& form, const Terminal& one, const Terminal& two,
                  TerminalWindow& window1, Shooter& shots) {
    // Terminal 2: a text on its third line.
    setText(form, "VCon", "2");
    setText(form, "VLinha", "3");
    setText(form, "VColuna", "1");
    click(form, "BtPosiciona");
    setText(form, "VDadoDisplay", "Terminal 2: 20x4");
    click(form, "BtEnviaDisplay");
    // Terminal 1: the text the combined picture shows.
    setText(form, "VCon", "1");
    setText(form, "VDadoDisplay", "Ola do console!");
    click(form, "BtEnviaDisplay");
    if (!waitUntil([&] {
            return displayStartsWith(one, 0, "Ola do console!") &&
                   displayStartsWith(two, 2, "Terminal 2: 20x4");
        })) {
        shots.fail("the console's text did not reach the emulated displays");
    }
    // The interface text, the actuation output and the scale query, to terminal 1.
    click(form, "BtEnviaTxt");
    click(form, "BtEscreveAciona");
    click(form, "BtTesteBal");
    if (!waitUntil([&] { return !one.serialLog().empty() && one.actuationOn(); }))
        shots.fail("the interface text or the actuation did not reach terminal 1");
    // Keys from the emulator's keypad land in the console's key list (echoed to the display).
    for (const char* key : {"Key_1", "Key_2", "Key_3"}) click(window1, key);
    auto* keyList = form.findChild<QPlainTextEdit*>("MMteclas");
    if (!keyList || !waitUntil([&] { return keyList->toPlainText().count('\n') >= 2; }))
        shots.fail("the keys did not reach the console's key list");
    // Let the emulator windows catch up with the last changes.
    waitUntil([&] { return window1.display()->lineText(0).contains("123"); }, 3000);
}

// The configuration tab shows terminal 1's own record: the address and port it connects to
// are the link's (a record read off by some bytes shows other numbers there).
bool showsTerminalOnesRecord(QWidget& form, int port) {
    const QStringList server{"127", "0", "0", "1"};
    const char* serverEdits[] = {"Edit17", "Edit18", "Edit19", "Edit20"};
    for (int i = 0; i < 4; ++i) {
        auto* edit = form.findChild<QLineEdit*>(serverEdits[i]);
        if (!edit || edit->text() != server[i]) return false;
    }
    auto* porta = form.findChild<QLineEdit*>("Edit6");
    return porta && porta->text() == QString::number(port);
}

// The production launcher, pointed at the emulated terminal: the client's address becomes
// 127.0.0.1 and the terminal's port is added (the tool itself never passes a port).
class EmulatedTerminalLauncher final : public zu::ProcessLauncher {
public:
    explicit EmulatedTerminalLauncher(uint16_t port) : m_port(port) {}
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& standardOutputFile) override {
        QStringList redirected = arguments;
        if (redirected.size() > 1) redirected[1] = QStringLiteral("127.0.0.1");
        redirected.prepend(QString::number(m_port));
        redirected.prepend(QStringLiteral("-p"));
        return m_real.startDetached(program, redirected, standardOutputFile);
    }

private:
    uint16_t m_port;
    zu::QtProcessLauncher m_real;
};

zu::FirmwareTab* firmwareTab(QWidget& form) {
    for (QObject* object : form.findChildren<QObject*>())
        if (auto* tab = dynamic_cast<zu::FirmwareTab*>(object)) return tab;
    return nullptr;
}

bool fileHasLine(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains('\n');
}

// Tab 3 after "Upgrade de Firmware": a file sent by the tab's real client (zutftp) to an
// emulated terminal in firmware-loading mode on 127.0.0.1, and the outcome box the tool
// shows once the 22 housekeeping ticks have passed (driven here, not waited for).
void captureFirmware(zu::Form1& form, PicturingMessageSink& messages, Shooter& shots) {
    constexpr int kImageBytes = 300017;
    std::atomic<bool> kept{false};
    zu::emu::tftp::ServerSettings settings;
    settings.store = [&kept](const zu::tftp::Bytes& image) {
        kept = image.size() == kImageBytes;
        return std::string();
    };
    std::optional<zu::emu::tftp::TftpUdpServer> terminal;
    try {
        terminal.emplace("127.0.0.1", 0, std::move(settings));
    } catch (const std::runtime_error& e) {
        shots.fail(QStringLiteral("no emulated terminal in firmware-loading mode: ") + e.what());
        return;
    }
    zu::FirmwareTab* tab = firmwareTab(form);
    QTemporaryDir folder;  // the folder the tool runs in: the file, "saida.txt", "said.txt"
    if (!tab || !folder.isValid()) {
        shots.fail("no firmware tab, or no folder for its files");
        return;
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const QString name = QStringLiteral("zu-firmware-v2.bin");
    QFile image(name);
    if (image.open(QIODevice::WriteOnly)) {
        for (int i = 0; i < kImageBytes; ++i) image.putChar(static_cast<char>((i * 37) & 0xFF));
        image.close();
    }
    EmulatedTerminalLauncher launcher(terminal->port());
    tab->setLauncher(launcher);
    setText(form, "Edit35", name);
    click(form, "Button4");
    if (!waitUntil([&] { return fileHasLine(folder.filePath(QStringLiteral("saida.txt"))); },
                   20000))
        shots.fail("the firmware client wrote no outcome");
    for (int tick = 0; tick < 22; ++tick) form.Timer3Timer();
    // Timer4's next tick shows the outcome: pictured under the upload's group box.
    auto* group = form.findChild<QWidget*>("GroupBox1");
    const int below = group ? group->mapTo(&form, QPoint(0, group->height())).y() + 24 : 0;
    messages.pictureNextBox(
        [&form, below](QSize box) { return QPoint((form.width() - box.width()) / 2, below); });
    if (!waitUntil([&] { return !messages.picture().isNull(); }, 5000))
        shots.fail("the firmware tab showed no outcome");
    const QStringList shown = messages.recorded.messages();
    if (shown.isEmpty() ||
        !shown.last().startsWith(QStringLiteral("Enviado com sucesso: %1 bytes").arg(kImageBytes)))
        shots.fail("the outcome is not a sent upload: " + shown.join(" | "));
    if (!waitUntil([&] { return kept.load(); }, 5000))
        shots.fail("the emulated terminal did not keep the image");
    QDir::setCurrent(previous);
    shots.save(messages.picture(), "zuprogramas-firmware.png");
}

// The three tabs; the configuration tab after "Pedir Configuração Atual" from terminal 1,
// the firmware tab with an upload's outcome. Returns the console's picture; nothing without
// a tab control.
std::optional<QImage> captureTool(zu::Form1& form, PicturingMessageSink& messages, int port,
                                  Shooter& shots) {
    auto* tabs = form.findChild<QTabWidget*>("PageControl1");
    if (!tabs) {
        shots.fail("no tab control");
        return std::nullopt;
    }
    QApplication::processEvents();
    const QImage console = form.grab().toImage();
    shots.save(console, "zuprogramas-console.png");

    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    click(form, "Button2");  // "Pedir Configuração Atual" from terminal 1
    QApplication::processEvents();
    if (!messages.recorded.boxes.empty()) shots.fail("the configuration request showed a box");
    if (!showsTerminalOnesRecord(form, port))
        shots.fail("the configuration tab does not show terminal 1's record");
    shots.save(form.grab().toImage(), "zuprogramas-config.png");

    tabs->setCurrentIndex(2);
    QApplication::processEvents();
    captureFirmware(form, messages, shots);
    tabs->setCurrentIndex(0);
    return console;
}

// Both emulator windows, and the console beside the first.
void captureEmulator(TerminalWindow& window1, TerminalWindow& window2, const QImage& console,
                     Shooter& shots) {
    window2.setFirmwareMode(false);
    QApplication::processEvents();
    const QImage emu1 = window1.grab().toImage();
    shots.save(emu1, "emulator-16x2.png");
    shots.save(window2.grab().toImage(), "emulator-20x4.png");
    shots.save(sideBySide(console, emu1), "console-and-emulator.png");
}

}  // namespace

int main(int argc, char** argv) {
    bool portRead = true;
    const int wanted = argc == 3 ? QString::fromLocal8Bit(argv[2]).toInt(&portRead) : 0;
    if (argc < 2 || argc > 3 || !portRead || wanted < 0 || wanted > 65535) {
        std::fprintf(stderr, "usage: %s OUTDIR [PORT]\n", argv[0]);
        return 2;
    }
    // The link listens on the loopback address only.
    qputenv("ZUCOMM_PORT", QByteArray::number(wanted));
    qputenv("ZUCOMM_BIND", "127.0.0.1");
    qputenv("ZUCOMM_SLOTS", "4");
    QApplication app(argc, argv);
    zu::ui::applyLook();
    // Absolute: the firmware tab's upload runs in a folder of its own.
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "zu_screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    Shooter shots(dir);

    zu::ZuCommLink link;
    PicturingMessageSink messages;
    zu::Form1 form(link, messages, [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); });
    messages.setWindow(form);
    const int port = startLink(form, link, messages.recorded);
    if (port <= 0) {
        std::fprintf(stderr, "zu_screenshots: the link did not open on port %d\n", wanted);
        return 1;
    }

    zu::emu::Emulator emulator;
    const auto [first, second] = twoTerminals(port);
    Terminal& one = emulator.add(first);
    Terminal& two = emulator.add(second);
    TerminalWindow window1(one);
    TerminalWindow window2(two);
    window1.show();
    window2.show();

    auto* list = form.findChild<QListWidget*>("LBStatus");
    if (!list || !waitUntil([&] { return list->count() == 2; })) {
        std::fprintf(stderr, "zu_screenshots: the terminals did not show in the list\n");
        return 1;
    }
    driveConsole(form, one, two, window1, shots);
    const std::optional<QImage> console = captureTool(form, messages, port, shots);
    if (!console) return 1;
    captureEmulator(window1, window2, *console, shots);

    form.context().Timer1->stop();
    form.context().Timer2->stop();
    link.ZuClose();
    return shots.failed() ? 1 : 0;
}

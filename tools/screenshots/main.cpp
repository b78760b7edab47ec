// Draws the service tool and the emulator window offscreen and saves them as PNGs:
//   QT_QPA_PLATFORM=offscreen zu_screenshots OUTDIR
// The tool runs over the real link library on 127.0.0.1 (a port the system picks) with two
// emulated terminals, sends a text from the console to the first one and captures the
// three tabs, the emulator windows and both side by side. It fails when a picture cannot be
// drawn (null or one colour) or when the text does not reach the emulated display.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

#include "app/Form1.h"
#include "core/Messages.h"
#include "emulator/Emulator.h"
#include "emulator/window/LcdDisplay.h"
#include "emulator/window/TerminalWindow.h"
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
    form.show();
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

// The three tabs; the configuration tab after "Pedir Configuração Atual" from terminal 1.
// Returns the console's picture; nothing without a tab control.
std::optional<QImage> captureTool(zu::Form1& form, const zu::RecordingMessageSink& messages,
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
    if (!messages.boxes.empty()) shots.fail("the configuration request showed a box");
    shots.save(form.grab().toImage(), "zuprogramas-config.png");

    tabs->setCurrentIndex(2);
    QApplication::processEvents();
    shots.save(form.grab().toImage(), "zuprogramas-firmware.png");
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    // The link listens on the loopback address only, on a port the system assigns.
    qputenv("ZUCOMM_PORT", "0");
    qputenv("ZUCOMM_BIND", "127.0.0.1");
    qputenv("ZUCOMM_SLOTS", "4");
    QApplication app(argc, argv);
    zu::ui::applyLook();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "zu_screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    Shooter shots(dir);

    zu::ZuCommLink link;
    zu::RecordingMessageSink messages;
    zu::Form1 form(link, messages, [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); });
    const int port = startLink(form, link, messages);
    if (port <= 0) {
        std::fprintf(stderr, "zu_screenshots: the link did not open\n");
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
    const std::optional<QImage> console = captureTool(form, messages, shots);
    if (!console) return 1;
    captureEmulator(window1, window2, *console, shots);

    form.context().Timer1->stop();
    form.context().Timer2->stop();
    link.ZuClose();
    return shots.failed() ? 1 : 0;
}

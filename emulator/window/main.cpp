// zuemu-gui: one window per emulated terminal. Takes the options of zuemu (see --help).
#include <QApplication>
#include <QTimer>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

#include "emulator/CliOptions.h"
#include "emulator/Emulator.h"
#include "emulator/FirmwareStore.h"
#include "emulator/TftpUdpServer.h"
#include "emulator/window/TerminalWindow.h"

namespace {

using namespace zu::emu;

std::string readRecordFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::invalid_argument("cannot read configuration file '" + path + "'");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

const char* kGuiHelp = R"(
zuemu-gui opens one window per terminal. It takes the options above except --stdin,
--exit-at-eof, --print and --status; --duration closes the windows after MS milliseconds.
With --firmware-mode the first window starts in the firmware-loading mode and its display
shows the upload; the windows still connect to the link.
In a window, the PC keyboard types on the terminal's keypad (F1..F4, F5 = Fn).
)";

}  // namespace

int main(int argc, char** argv) {
    CliOptions options;
    try {
        options = parseCli(arguments(argc, argv));
        if (options.readStdin || options.exitAtEof)
            throw std::invalid_argument("--stdin and --exit-at-eof are for zuemu, not zuemu-gui");
        if (!options.configFile.empty()) options.terminal.config = readRecordFile(options.configFile);
    } catch (const std::invalid_argument& e) {
        std::cerr << "zuemu-gui: " << e.what() << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << cliHelp() << kGuiHelp;
        return 0;
    }

    // The firmware-loading mode: one TFTP server, shown by the first terminal's window.
    std::unique_ptr<tftp::FirmwareStore> store;
    std::unique_ptr<tftp::TftpUdpServer> server;
    if (options.firmware.on) {
        const FirmwareOptions& f = options.firmware;
        store = std::make_unique<tftp::FirmwareStore>(f.saveFile);
        tftp::ServerSettings settings;
        settings.blksize = f.blksize;
        settings.tsize = f.tsize;
        settings.windowsize = f.windowsize;
        settings.maxImageBytes = f.maxBytes;
        settings.store = [s = store.get()](tftp::Bytes image) { return s->keep(std::move(image)); };
        try {
            server = std::make_unique<tftp::TftpUdpServer>(f.address, f.port, std::move(settings));
        } catch (const std::runtime_error& e) {
            std::cerr << "zuemu-gui: " << e.what() << "\n";
            return 1;
        }
        std::cout << "TFTP server listening on " << f.address << ":" << server->port() << std::endl;
    }

    QApplication app(argc, argv);
    // The emulator outlives the windows: they are destroyed first.
    Emulator emulator;
    std::vector<std::unique_ptr<TerminalWindow>> windows;
    try {
        for (int i = 0; i < options.count; ++i) {
            TerminalOptions t = options.terminal;
            t.number = options.terminal.number + i;
            Terminal& terminal = emulator.add(t);
            if (options.weight) terminal.setWeight(*options.weight + "\r\n");
            for (const auto& text : options.typed) terminal.typeKeys(text);
            for (const auto& code : options.barcodes) terminal.typeBarcode(code);
            auto window = std::make_unique<TerminalWindow>(terminal);
            if (server && i == 0) {
                window->setFirmwareSource(
                    [s = server.get()] { return s->status(); },
                    QStringLiteral("%1:%2")
                        .arg(QString::fromStdString(options.firmware.address))
                        .arg(server->port()));
                window->setFirmwareMode(true);
            }
            window->move(40 + 30 * i, 40 + 30 * i);
            window->show();
            windows.push_back(std::move(window));
        }
    } catch (const std::invalid_argument& e) {
        std::cerr << "zuemu-gui: " << e.what() << "\n";
        return 2;
    }
    if (options.durationMs > 0) QTimer::singleShot(options.durationMs, &app, &QApplication::quit);
    const int rc = QApplication::exec();
    windows.clear();
    server.reset();  // before the store it writes into
    return rc;
}

// zuemu-gui: one window per emulated terminal. Takes the options of zuemu (see --help).
#include <QApplication>
#include <QTimer>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

#include "emulator/Emulator.h"
#include "emulator/FirmwareStore.h"
#include "emulator/TftpUdpServer.h"
#include "emulator/window/GuiCommandLine.h"
#include "emulator/window/ParentConsole.h"
#include "emulator/window/TerminalWindow.h"

// Last: its min and max macros stay out of the headers above.
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace zu::emu;

std::string readRecordFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::invalid_argument("cannot read configuration file '" + path + "'");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    useParentConsole();
#ifdef _WIN32
    // Tells the setup program that the emulator window runs (cmake/WindowsPackaging.cmake).
    CreateMutexW(nullptr, FALSE, L"Global\\ZuProgramas-zuemu-gui-running");
#endif
    GuiCommandLine line;
    try {
        line = parseGuiCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (!line.options.configFile.empty())
            line.options.terminal.config = readRecordFile(line.options.configFile);
    } catch (const std::invalid_argument& e) {
        std::cerr << "zuemu-gui: " << e.what() << "\n";
        return 2;
    }
    const CliOptions& options = line.options;
    if (options.help) {
        std::cout << guiHelp();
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

    // Qt sees the program name and its own options only; argv must outlive the application.
    std::vector<char*> qtArgv{argv[0]};
    for (auto& argument : line.qtArguments) qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    QApplication app(qtArgc, qtArgv.data());
    if (qtArgc > 1) {  // Qt removes what it took; the rest it does not know on this platform
        std::cerr << "zuemu-gui: Qt does not take this option here:";
        for (int i = 1; i < qtArgc; ++i) std::cerr << " " << qtArgv[i];
        std::cerr << "\n";
        return 2;
    }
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
                window->setFirmwareSource([s = server.get()] { return s->status(); },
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

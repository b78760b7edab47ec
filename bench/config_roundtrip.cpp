// Time from pressing "Pedir Configuração Atual" to the loaded screen, against an emulated
// terminal on 127.0.0.1, next to the loopback TCP round trip measured in the same run.
// Prints figures; asserts nothing. Run from a release build:
//   build-release/bin/config_roundtrip [requests]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "config/ConfigTab.h"
#include "core/AppContext.h"
#include "emulator/Emulator.h"
#include "link/ZuCommLink.h"
#include "tests/support/RecordingMessageSink.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
    double median, p90, min, max;
};

Stats stats(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 9 / 10], us.front(), us.back()};
}

void print(const char* what, const Stats& s, size_t n) {
    std::printf("%-34s n=%-5zu median %9.1f us  p90 %9.1f us  min %9.1f us  max %9.1f us\n", what,
                n, s.median, s.p90, s.min, s.max);
}

// The figures mean nothing without the loopback connection: stop with the reason.
void mustSucceed(bool ok, const char* what) {
    if (ok) return;
    std::perror(what);
    std::exit(1);
}

void noDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// One byte there and back over a loopback TCP connection, many times.
std::vector<double> loopbackRoundTrips(int count) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    mustSucceed(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0, "bind");
    socklen_t len = sizeof addr;
    mustSucceed(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0,
                "getsockname");
    mustSucceed(listen(listener, 1) == 0, "listen");

    std::thread echo([listener] {
        const int peer = accept(listener, nullptr, nullptr);
        noDelay(peer);
        char byte;
        while (recv(peer, &byte, 1, 0) == 1) send(peer, &byte, 1, 0);
        close(peer);
    });
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    mustSucceed(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0, "connect");
    noDelay(client);

    std::vector<double> us;
    char byte = 'x';
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        send(client, &byte, 1, 0);
        if (recv(client, &byte, 1, 0) != 1) break;
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    close(client);
    echo.join();
    close(listener);
    return us;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ZUCOMM_PORT", "0", 1);
    setenv("ZUCOMM_BIND", "127.0.0.1", 1);
    QApplication app(argc, argv);
    const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;

    zu::EstadoGeral estado;
    zu::ZuCommLink link;
    zu::RecordingMessageSink messages;
    if (link.ConfigZu(0, 0) == 0) {
        std::fprintf(stderr, "the link did not open\n");
        return 1;
    }
    zu::AppContext ctx{estado, link, messages};
    QWidget window;
    auto* vcon = new QLineEdit(QStringLiteral("7"), &window);
    ctx.terminalText = [vcon] { return vcon->text(); };
    auto* page = new QWidget(&window);
    auto* tab = new zu::ConfigTab(page, ctx);

    zu::emu::Emulator emulator;
    zu::emu::TerminalOptions options;
    options.number = 7;
    options.port = static_cast<uint16_t>(std::stoi(link.ZuPorta()));
    zu::emu::Terminal& terminal = emulator.add(options);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (terminal.state() != zu::emu::TerminalLinkState::Connected && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (terminal.state() != zu::emu::TerminalLinkState::Connected) {
        std::fprintf(stderr, "the emulated terminal did not connect\n");
        return 1;
    }

    std::vector<double> requestUs;
    for (int i = 0; i < requests; ++i) {
        const size_t boxes = messages.boxes.size();
        const auto start = Clock::now();
        tab->Button2Click();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (messages.boxes.size() != boxes || estado.ConfigAtual.count() < 182) {
            std::fprintf(stderr, "request %d did not load a record\n", i + 1);
            return 1;
        }
        requestUs.push_back(us);
    }
    // The screen part alone: the same record loaded again without the link.
    const std::string record = estado.ConfigAtual.content();
    std::vector<double> loadUs;
    for (int i = 0; i < requests; ++i) {
        estado.BufResposta.clear();
        estado.BufResposta.append(record);
        const auto start = Clock::now();
        tab->loadReply();
        loadUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    const std::vector<double> rtt = loopbackRoundTrips(2000);

    std::printf("configuration request on 127.0.0.1 (record of %d bytes)\n",
                estado.ConfigAtual.count());
    print("Button2Click to loaded screen", stats(requestUs), requestUs.size());
    print("of which the screen load", stats(loadUs), loadUs.size());
    print("loopback TCP round trip (1 byte)", stats(rtt), rtt.size());
    link.ZuClose();
    return 0;
}

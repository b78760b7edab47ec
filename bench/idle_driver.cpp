// Idle cost of the service tool: CPU and resident memory of a process that runs the real
// main window (Form1 with the production zucomm link, offscreen) with the link started and
// N silent terminals connected (default 255, one zuemu process).
//
// The driver starts itself again as the tool ("--tool": what main() of ZuProgramas does,
// plus pressing "Iniciar Sistema" when told on its standard input), so the measured process
// holds nothing but the window, its timers and the link. It measures that process from
// outside through /proc: first with the link not started, then started with every terminal
// connected, each over --seconds (default 20).
//
//   idle_driver [--seconds S] [--terminals N] [--zuemu PATH]
// Exits 1 when the tool takes 3% of a core or more, or holds 80 MB or more; 2 on setup errors.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Form1.h"
#include "ui/Fonts.h"
#include "zucomm/zucomm.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// ---- The tool side --------------------------------------------------------------------

// ZuProgramas' main(), with "start" on standard input pressing BtIniciar; the port the
// link got is then written to standard output.
int runTool(int argc, char** argv) {
    QApplication app(argc, argv);
    zu::ui::applyLook();
    zu::Form1 form;
    form.showCentred();
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            form.close();
            return;
        }
        if (std::string(buffer, static_cast<size_t>(n)).find("start") == std::string::npos) return;
        form.findChild<QPushButton*>(QStringLiteral("BtIniciar"))->click();
        ZuText port;
        ZuPorta(port);
        std::printf("port %.*s nterm %d\n", port[0], reinterpret_cast<char*>(port + 1),
                    form.estado().NTerm);
        std::fflush(stdout);
    });
    QApplication::exec();
    return 0;
}

// ---- The measuring side ---------------------------------------------------------------

struct Child {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int out = -1;  // its standard output (or standard error for zuemu)
};

Child spawn(const std::vector<std::string>& args, bool readStderr) {
    int toChild[2], fromChild[2];
    Child c;
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1],
                                     readStderr ? STDERR_FILENO : STDOUT_FILENO);
    if (readStderr)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    argv.reserve(copy.size() + 1);
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&c.pid, copy[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
        c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    c.in = toChild[1];
    c.out = fromChild[0];
    return c;
}

void stop(Child& c) {
    if (c.in >= 0) ::close(c.in);
    if (c.pid > 0) {
        // The tool closes its window at the end of its input; zuemu ends on SIGTERM.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(c.pid, nullptr, WNOHANG) == c.pid) {
                c.pid = -1;
                break;
            }
            if (i == 20) ::kill(c.pid, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (c.pid > 0) {
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, nullptr, 0);
        }
    }
    if (c.out >= 0) ::close(c.out);
}

// Reads lines from fd until one satisfies done or the deadline passes.
bool readLinesUntil(int fd, const std::function<bool(const std::string&)>& done, int timeoutMs) {
    static std::map<int, std::string> pending;
    std::string& buffer = pending[fd];
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        for (size_t end; (end = buffer.find('\n')) != std::string::npos;) {
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (done(line)) return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

struct Usage {
    double cpuSeconds = 0;  // utime + stime
    long rssKb = 0;
    long hwmKb = 0;
};

Usage usageOf(pid_t pid) {
    Usage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;) fields.push_back(f);
    if (fields.size() > 12) {
        const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
        u.cpuSeconds = (std::stod(fields[11]) + std::stod(fields[12])) / tick;  // utime, stime
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) u.rssKb = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) u.hwmKb = std::atol(line.c_str() + 6);
    }
    return u;
}

struct Phase {
    double cpuPercent = 0;
    long rssKb = 0;
    long hwmKb = 0;
    double zuemuPercent = -1;
};

Phase measure(pid_t tool, pid_t zuemu, int seconds) {
    const Usage a = usageOf(tool);
    const Usage za = zuemu > 0 ? usageOf(zuemu) : Usage{};
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Usage b = usageOf(tool);
    const Usage zb = zuemu > 0 ? usageOf(zuemu) : Usage{};
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    Phase p;
    p.cpuPercent = 100.0 * (b.cpuSeconds - a.cpuSeconds) / wall;
    p.rssKb = b.rssKb;
    p.hwmKb = b.hwmKb;
    if (zuemu > 0) p.zuemuPercent = 100.0 * (zb.cpuSeconds - za.cpuSeconds) / wall;
    return p;
}

std::string loadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string line;
    std::getline(f, line);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--tool") == 0) return runTool(argc, argv);

    int seconds = 20;
    int terminals = 255;
    char selfPath[4096] = {};
    if (::readlink("/proc/self/exe", selfPath, sizeof selfPath - 1) <= 0) return 2;
    std::string zuemuPath =
        std::string(selfPath).substr(0, std::string(selfPath).rfind('/')) + "/zuemu";
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const char* value = i + 1 < argc ? argv[++i] : "";
        if (name == "--seconds")
            seconds = std::atoi(value);
        else if (name == "--terminals")
            terminals = std::atoi(value);
        else if (name == "--zuemu")
            zuemuPath = value;
        else {
            std::fprintf(stderr,
                         "usage: idle_driver [--seconds S] [--terminals 1..255] [--zuemu PATH]\n");
            return 2;
        }
    }
    if (seconds < 1 || terminals < 1 || terminals > 255) return 2;
    std::signal(SIGPIPE, SIG_IGN);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("ZUCOMM_PORT", "0", 1);  // a free port, which the link reports
    ::setenv("ZUCOMM_BIND", "127.0.0.1", 1);
    ::setenv("ZUCOMM_SLOTS", "255", 1);

    Child tool = spawn({selfPath, "--tool"}, false);
    if (tool.pid < 0 || !readLinesUntil(
                            tool.out, [](const std::string& l) { return l == "ready"; }, 30000)) {
        std::fprintf(stderr, "the tool did not start\n");
        stop(tool);
        return 2;
    }
    // Let start-up settle (fonts, first paints) before the baseline.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Phase stopped = measure(tool.pid, -1, seconds);

    int port = 0, nterm = 0;
    const std::string startLine = "start\n";
    if (::write(tool.in, startLine.data(), startLine.size()) !=
            static_cast<ssize_t>(startLine.size()) ||
        !readLinesUntil(
            tool.out,
            [&](const std::string& l) {
                return std::sscanf(l.c_str(), "port %d nterm %d", &port, &nterm) == 2;
            },
            10000) ||
        port <= 0 || nterm != 255) {
        std::fprintf(stderr, "the link did not start (port %d, %d slots)\n", port, nterm);
        stop(tool);
        return 2;
    }
    Child zuemu = spawn({zuemuPath, "--port", std::to_string(port), "--number", "1", "--count",
                         std::to_string(terminals), "--print", "none", "--status"},
                        true);
    std::map<int, bool> connected;
    int connectedCount = 0;
    const bool allIn =
        zuemu.pid > 0 && readLinesUntil(
                             zuemu.out,
                             [&](const std::string& l) {
                                 int n = 0;
                                 char state[32] = {};
                                 if (std::sscanf(l.c_str(), "[%d] %31[a-z]", &n, state) != 2)
                                     return false;
                                 const bool now = std::strcmp(state, "connected") == 0;
                                 if (now != connected[n]) connectedCount += now ? 1 : -1;
                                 connected[n] = now;
                                 return connectedCount == terminals;
                             },
                             60000);
    if (!allIn) {
        std::fprintf(stderr, "only %d of %d terminals connected\n", connectedCount, terminals);
        stop(zuemu);
        stop(tool);
        return 2;
    }
    // A few list refreshes first, so the list holds every terminal while measured.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const Phase started = measure(tool.pid, zuemu.pid, seconds);
    // Still every terminal there at the end?
    bool dropped = readLinesUntil(
        zuemu.out, [](const std::string& l) { return l.find("] connected") == std::string::npos; },
        10);
    const std::string load = loadAverage();
    stop(zuemu);
    stop(tool);

    std::printf(
        "idle_driver: service tool window (Form1, production link, offscreen), %d s per phase\n",
        seconds);
    std::printf("  link not started:            CPU %.2f%% of one core, VmRSS %.1f MB\n",
                stopped.cpuPercent, static_cast<double>(stopped.rssKb) / 1024.0);
    std::printf(
        "  started, %3d terminals idle: CPU %.2f%% of one core, VmRSS %.1f MB (peak %.1f MB)\n",
        terminals, started.cpuPercent, static_cast<double>(started.rssKb) / 1024.0,
        static_cast<double>(started.hwmKb) / 1024.0);
    std::printf("  zuemu (%d terminals, heartbeats only): CPU %.2f%% of one core\n", terminals,
                started.zuemuPercent);
    if (dropped) std::printf("  note: a terminal changed state while measured\n");
    std::printf("  load average at the end: %s\n", load.c_str());
    const bool ok = started.cpuPercent < 3.0 && started.rssKb < 80L * 1024;
    std::printf("%s (goal: under 3%% of one core and under 80 MB)\n", ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}

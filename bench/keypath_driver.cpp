// Key path under load: one zuemu process runs N emulated terminals (default 255), each
// typing K keys a second (default 10) for S seconds (default 30), into the service tool's
// real main window (Form1 over the zucomm link), whose real 50 ms key poll (Timer1,
// started by pressing "Iniciar Sistema") lists every key in MMteclas.
//
// Terminal n types codes 1, 2, ..., 255, 1, ... so the order is checkable; the line's
// terminal text says who sent it. A key's latency runs from the moment the driver hands
// it to zuemu (a ":to n" / ":key c" line on its standard input) to the moment its line is
// appended to MMteclas. Both ends are read from steady_clock in this process.
//
//   keypath_driver [--terminals N] [--rate K] [--seconds S] [--drain-ms MS] [--zuemu PATH]
//                  [--echo 0|1 (1)] [--hidden 0|1 (0)]
// --echo 0 unticks "Ecoa no Display" and --hidden 1 leaves the window unshown: both only to
// see where a tick's time goes.
// Exits 1 when a key is lost or listed out of order, 2 when the setup fails.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Form1.h"
#include "core/Messages.h"
#include "link/ZuCommLink.h"
#include "tests/support/RecordingMessageSink.h"
#include "ui/Fonts.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int terminals = 255;
    int rate = 10;
    int seconds = 30;
    int drainMs = 3000;
    bool echo = true;     // "Ecoa no Display" as the window starts: ticked
    bool hidden = false;  // diagnosis only: the window is shown in use
    std::string zuemu;
};

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (name == "--terminals")
            o.terminals = std::atoi(value);
        else if (name == "--rate")
            o.rate = std::atoi(value);
        else if (name == "--seconds")
            o.seconds = std::atoi(value);
        else if (name == "--drain-ms")
            o.drainMs = std::atoi(value);
        else if (name == "--zuemu")
            o.zuemu = value;
        else if (name == "--echo")
            o.echo = std::atoi(value) != 0;
        else if (name == "--hidden")
            o.hidden = std::atoi(value) != 0;
        else
            return false;
    }
    return o.terminals >= 1 && o.terminals <= 255 && o.rate >= 1 && o.rate <= 1000 &&
           o.seconds >= 1 && o.drainMs >= 0;
}

uint8_t codeOf(int index) { return static_cast<uint8_t>(index % 255 + 1); }

// What one terminal sent and what came back of it. Guarded by Tracker::mutex.
struct TerminalRecord {
    std::vector<Clock::time_point> sentAt;  // by key index
    std::vector<bool> listed;
    int lowestUnlisted = 0;
    int highestListed = -1;
    int listedCount = 0;
    int outOfOrder = 0;
    int unmatched = 0;  // lines whose code matches no key still waiting
};

struct Tracker {
    std::mutex mutex;
    std::vector<TerminalRecord> terminals;  // index = terminal number - 1
    std::vector<double> latenciesMs;
    int emptyTextLines = 0;
    int foreignLines = 0;  // lines that name no terminal of this run
};

// Starts zuemu with its standard input on a pipe; returns the write end.
int startZuemu(const Options& o, uint16_t port, pid_t& pid) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string portText = std::to_string(port);
    const std::string countText = std::to_string(o.terminals);
    std::vector<std::string> args = {o.zuemu,   "--port",  portText,  "--number", "1",
                                     "--count", countText, "--stdin", "--print",  "none"};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, o.zuemu.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        return -1;
    }
    return fds[1];
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Sends every key on its schedule: terminal n's key k is due at
// start + k/rate + n/(rate*terminals), so the terminals are spread over each period.
void sendKeys(const Options& o, int fd, Tracker& tracker, std::atomic<bool>& failed) {
    const int perTerminal = o.rate * o.seconds;
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / o.rate);
    const auto stagger = period / o.terminals;
    const auto start = Clock::now();
    std::string batch;
    for (int k = 0; k < perTerminal && !failed; ++k) {
        for (int n = 0; n < o.terminals; ++n) {
            std::this_thread::sleep_until(start + k * period + n * stagger);
            batch = ":to " + std::to_string(n + 1) + "\n:key " + std::to_string(codeOf(k)) + "\n";
            {
                std::lock_guard lock(tracker.mutex);
                tracker.terminals[n].sentAt.push_back(Clock::now());
            }
            if (!writeAll(fd, batch)) {
                failed = true;
                return;
            }
        }
    }
}

// Parses "<char> - chr(<code>) - Term.:<text>".
bool parseLine(const QString& line, int& code, QString& terminalText) {
    const qsizetype tail = line.lastIndexOf(QStringLiteral(") - Term.:"));
    if (tail < 8 || !line.mid(1, 7).startsWith(QStringLiteral(" - chr("))) return false;
    bool ok = false;
    code = line.mid(8, tail - 8).toInt(&ok);
    terminalText = line.mid(tail + 10);
    return ok;
}

void onLineListed(Tracker& tracker, const QString& line, Clock::time_point now, int terminals) {
    int code = 0;
    QString text;
    if (line.isEmpty()) return;  // the list's empty first block
    std::lock_guard lock(tracker.mutex);
    if (!parseLine(line, code, text)) {
        if (tracker.foreignLines++ < 3)
            std::fprintf(stderr, "foreign line: '%s'\n", qPrintable(line));
        return;
    }
    if (text.isEmpty()) {
        ++tracker.emptyTextLines;
        return;
    }
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < 1 || number > terminals) {
        if (tracker.foreignLines++ < 3)
            std::fprintf(stderr, "foreign line: '%s'\n", qPrintable(line));
        return;
    }
    TerminalRecord& r = tracker.terminals[number - 1];
    const int sent = static_cast<int>(r.sentAt.size());
    if (static_cast<int>(r.listed.size()) < sent) r.listed.resize(sent, false);
    // The earliest key still waiting with this code.
    int index = r.lowestUnlisted;
    while (index < sent && (r.listed[index] || codeOf(index) != code)) ++index;
    if (index >= sent) {
        ++r.unmatched;
        return;
    }
    r.listed[index] = true;
    ++r.listedCount;
    if (index < r.highestListed) ++r.outOfOrder;
    r.highestListed = std::max(r.highestListed, index);
    while (r.lowestUnlisted < sent && r.listed[r.lowestUnlisted]) ++r.lowestUnlisted;
    tracker.latenciesMs.push_back(
        std::chrono::duration<double, std::milli>(now - r.sentAt[index]).count());
}

// CPU time of the calling thread: what a tick costs whatever else the machine runs.
double threadCpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Sees Timer1's timer event before QTimer turns it into timeout(): the tick's start.
class TickStart final : public QObject {
public:
    Clock::time_point at{};
    double cpuAtMs = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            at = Clock::now();
            cpuAtMs = threadCpuMs();
        }
        return false;
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i =
        std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
    return v[i];
}

std::string loadAverage() {
    std::string text;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        char buffer[128] = {};
        if (std::fgets(buffer, sizeof buffer, f)) text = buffer;
        std::fclose(f);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The link's settings: a port the system picks, loopback only, every slot.
    ::setenv("ZUCOMM_PORT", "0", 1);
    ::setenv("ZUCOMM_BIND", "127.0.0.1", 1);
    ::setenv("ZUCOMM_SLOTS", "255", 1);
    std::signal(SIGPIPE, SIG_IGN);

    QApplication app(argc, argv);
    Options o;
    o.zuemu = (QCoreApplication::applicationDirPath() + "/zuemu").toStdString();
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: keypath_driver [--terminals 1..255] [--rate K] [--seconds S] "
                     "[--drain-ms MS] [--zuemu PATH] [--echo 0|1] [--hidden 0|1]\n");
        return 2;
    }
    zu::ui::applyLook();

    // The main window over the real link; boxes are recorded instead of blocking on exec().
    zu::ZuCommLink link;
    zu::RecordingMessageSink boxes;
    zu::Form1 form(link, boxes, &zu::sleepMs);
    if (!o.hidden) form.show();
    auto* start = form.findChild<QPushButton*>(QStringLiteral("BtIniciar"));
    if (!start) {
        std::fprintf(stderr, "no BtIniciar\n");
        return 2;
    }
    start->click();
    if (!boxes.boxes.empty() || form.estado().NTerm != 255) {
        std::fprintf(stderr, "the link did not open\n");
        return 2;
    }
    const uint16_t port = static_cast<uint16_t>(std::stoi(link.ZuPorta()));

    Tracker tracker;
    tracker.terminals.resize(o.terminals);
    for (auto& r : tracker.terminals) r.sentAt.reserve(static_cast<size_t>(o.rate) * o.seconds);
    tracker.latenciesMs.reserve(static_cast<size_t>(o.terminals) * o.rate * o.seconds);

    if (!o.echo) form.findChild<QCheckBox*>(QStringLiteral("CBecoa"))->setChecked(false);
    auto* list = form.findChild<QPlainTextEdit*>(QStringLiteral("MMteclas"));
    QTextDocument* document = list->document();
    // One contentsChange per append, and a tick lists all its keys in one append: read every
    // block the change added, not only the last one.
    double observerCpuMs = 0;  // this driver's own share of the ticks
    int nextBlock = 0;         // the first block not read yet
    QObject::connect(document, &QTextDocument::contentsChange, [&](int, int, int added) {
        if (added <= 0) return;
        const double cpu = threadCpuMs();
        if (document->blockCount() < nextBlock) nextBlock = 0;  // the list was cleared
        const auto now = Clock::now();
        for (QTextBlock b = document->findBlockByNumber(nextBlock); b.isValid(); b = b.next())
            onLineListed(tracker, b.text(), now, o.terminals);
        // An empty last block (the list's first, before any key) is read again once it fills.
        nextBlock = document->blockCount() - (document->lastBlock().text().isEmpty() ? 1 : 0);
        observerCpuMs += threadCpuMs() - cpu;
    });

    // Key poll tick statistics: the interval between ticks and the time a tick takes.
    std::vector<double> tickGapMs, tickCostMs, tickCpuMs;
    QTimer* timer1 = form.context().Timer1;
    TickStart tickStart;
    timer1->installEventFilter(&tickStart);

    pid_t zuemuPid = -1;
    const auto spawnTime = Clock::now();
    const int zuemuIn = startZuemu(o, port, zuemuPid);
    if (zuemuIn < 0) {
        std::fprintf(stderr, "cannot start %s\n", o.zuemu.c_str());
        return 2;
    }
    auto connected = [&] { return link.ZuATVInfo() == std::to_string(o.terminals); };
    const auto connectDeadline = Clock::now() + std::chrono::seconds(30);
    while (!connected() && Clock::now() < connectDeadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!connected()) {
        std::fprintf(stderr, "only %s of %d terminals connected\n", link.ZuATVInfo().c_str(),
                     o.terminals);
        ::kill(zuemuPid, SIGTERM);
        ::waitpid(zuemuPid, nullptr, 0);
        return 2;
    }
    const auto connectTime = Clock::now();
    // Nothing typed yet: the list holds no key line.
    list->clear();

    // The poll's own cost with every slot held and nothing typed: one second of ticks.
    std::vector<double> quietTickCpuMs;
    {
        auto quiet = QObject::connect(timer1, &QTimer::timeout, [&] {
            quietTickCpuMs.push_back(threadCpuMs() - tickStart.cpuAtMs);
        });
        const auto until = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            10);
        QObject::disconnect(quiet);
    }

    std::atomic<bool> sendFailed{false};
    std::atomic<bool> sendDone{false};
    std::thread sender([&] {
        sendKeys(o, zuemuIn, tracker, sendFailed);
        sendDone = true;
    });

    // A receiver connected after the key panel's sees the tick end; the gap is taken
    // between tick ends.
    Clock::time_point previousEnd{};
    QObject::connect(timer1, &QTimer::timeout, [&] {
        const auto end = Clock::now();
        tickCostMs.push_back(std::chrono::duration<double, std::milli>(end - tickStart.at).count());
        tickCpuMs.push_back(threadCpuMs() - tickStart.cpuAtMs);
        if (previousEnd != Clock::time_point{})
            tickGapMs.push_back(
                std::chrono::duration<double, std::milli>(end - previousEnd).count());
        previousEnd = end;
    });

    const int expected = o.terminals * o.rate * o.seconds;
    auto listedAll = [&] {
        std::lock_guard lock(tracker.mutex);
        return static_cast<int>(tracker.latenciesMs.size()) + tracker.emptyTextLines >= expected;
    };
    // The window's own event loop runs the key poll; a slow check ends it once every key
    // is listed (or the drain time is over).
    Clock::time_point drainDeadline{};
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sendFailed) QCoreApplication::quit();
        if (!sendDone) return;
        if (drainDeadline == Clock::time_point{})
            drainDeadline = Clock::now() + std::chrono::milliseconds(o.drainMs);
        if (listedAll() || Clock::now() >= drainDeadline) QCoreApplication::quit();
    });
    watch.start(100);
    QApplication::exec();
    watch.stop();
    sender.join();
    const std::string load = loadAverage();
    ::close(zuemuIn);  // end of input: zuemu keeps running until told
    ::kill(zuemuPid, SIGTERM);
    ::waitpid(zuemuPid, nullptr, 0);
    timer1->stop();
    form.context().Timer2->stop();

    // Report.
    int sent = 0, listed = 0, outOfOrder = 0, unmatched = 0, missing = 0;
    int worstTerminal = 0, worstMissing = -1, worstOrder = 0;
    for (int n = 0; n < o.terminals; ++n) {
        const TerminalRecord& r = tracker.terminals[n];
        const int s = static_cast<int>(r.sentAt.size());
        sent += s;
        listed += r.listedCount;
        outOfOrder += r.outOfOrder;
        unmatched += r.unmatched;
        missing += s - r.listedCount;
        const int badness = (s - r.listedCount) + r.outOfOrder + r.unmatched;
        if (badness > worstMissing + worstOrder) {
            worstTerminal = n + 1;
            worstMissing = s - r.listedCount;
            worstOrder = r.outOfOrder + r.unmatched;
        }
    }
    // A key taken through a carried-over free slot is listed without a terminal text: it
    // counts as listed, so only what those lines cannot account for is lost.
    const int lost = std::max(0, missing - tracker.emptyTextLines);
    const auto& lat = tracker.latenciesMs;
    std::printf("keypath_driver: %d terminals x %d keys/s x %d s through one zuemu (pid %d)%s%s\n",
                o.terminals, o.rate, o.seconds, static_cast<int>(zuemuPid),
                o.echo ? "" : ", echo off", o.hidden ? ", window hidden" : "");
    std::printf("  all terminals connected %.0f ms after zuemu started\n",
                std::chrono::duration<double, std::milli>(connectTime - spawnTime).count());
    std::printf(
        "  keys sent %d, listed %d (+%d without terminal text), lost %d, out of order %d,"
        " unmatched lines %d, foreign lines %d\n",
        sent, listed, tracker.emptyTextLines, lost, outOfOrder, unmatched, tracker.foreignLines);
    std::printf("  per terminal: sent %d each; worst terminal %d: missing %d, out of order %d\n",
                o.rate * o.seconds, worstTerminal, std::max(0, worstMissing), worstOrder);
    std::printf("  latency send->listed (ms): p50 %.2f  p90 %.2f  p99 %.2f  max %.2f  (n=%zu)\n",
                percentile(lat, 50), percentile(lat, 90), percentile(lat, 99),
                lat.empty() ? 0.0 : *std::max_element(lat.begin(), lat.end()), lat.size());
    std::printf("  Timer1 tick interval (ms): p50 %.2f  p99 %.2f  max %.2f  (n=%zu)\n",
                percentile(tickGapMs, 50), percentile(tickGapMs, 99),
                tickGapMs.empty() ? 0.0 : *std::max_element(tickGapMs.begin(), tickGapMs.end()),
                tickGapMs.size());
    std::printf("  Timer1 tick duration (ms): p50 %.3f  p99 %.3f  max %.3f\n",
                percentile(tickCostMs, 50), percentile(tickCostMs, 99),
                tickCostMs.empty() ? 0.0 : *std::max_element(tickCostMs.begin(), tickCostMs.end()));
    std::printf("  Timer1 tick CPU time with nothing typed (ms): p50 %.3f  max %.3f  (n=%zu)\n",
                percentile(quietTickCpuMs, 50),
                quietTickCpuMs.empty()
                    ? 0.0
                    : *std::max_element(quietTickCpuMs.begin(), quietTickCpuMs.end()),
                quietTickCpuMs.size());
    std::printf("  Timer1 tick CPU time (ms):  p50 %.3f  p99 %.3f  max %.3f\n",
                percentile(tickCpuMs, 50), percentile(tickCpuMs, 99),
                tickCpuMs.empty() ? 0.0 : *std::max_element(tickCpuMs.begin(), tickCpuMs.end()));
    std::printf("  of which the driver's line observer: %.3f ms per listed line\n",
                lat.empty() ? 0.0 : observerCpuMs / static_cast<double>(lat.size()));
    if (tickCpuMs.size() >= 20) {
        // Does a tick get dearer as the list grows?
        const auto tenth = static_cast<std::ptrdiff_t>(tickCpuMs.size() / 10);
        std::printf(
            "  Timer1 tick CPU time p50, first tenth of the run %.3f ms, last tenth %.3f ms\n",
            percentile({tickCpuMs.begin(), tickCpuMs.begin() + tenth}, 50),
            percentile({tickCpuMs.end() - tenth, tickCpuMs.end()}, 50));
    }
    std::printf("  load average at the end: %s\n", load.c_str());
    if (sendFailed) std::printf("  FAILED: writing to zuemu failed\n");
    const bool ok = !sendFailed && lost == 0 && outOfOrder == 0 && unmatched == 0;
    std::printf("%s\n", ok ? "OK" : "FAILED");
    link.ZuClose();
    return ok ? 0 : 1;
}

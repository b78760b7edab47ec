// The link under connection floods from other loopback addresses, with a terminal typing on
// 127.0.0.1 all the while. For each flood it prints what the link's process uses (descriptors
// from /proc/self/fd, resident memory), whether it can still open a file, how long a terminal
// from a quiet address waits for its WELCOME, and the worst delay of the typing terminal's
// keys. The attacker is this program started again with --attack, so its own sockets are not
// counted. Linux only.
//
//   link_flood [SECONDS_PER_FLOOD (10)]
//
// Exit status 1 when a key was lost or out of order, a file could not be opened, or the
// descriptors went past the link's places (256 waiting or closing, 32 slots) plus 64.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Frame.h"
#include "protocol/Payloads.h"
#include "zucomm/zucomm.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using zu::proto::FrameType;

constexpr uint8_t kTyping = 7;     // the terminal that types, from 127.0.0.1
constexpr uint8_t kReturning = 9;  // the terminal that drops and comes back (take-over flood)
constexpr uint8_t kNewcomer = 50;  // the terminal that joins from a quiet address
constexpr const char* kQuietAddress = "127.0.0.9";

double msSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// --- Sockets -----------------------------------------------------------------------------

int connectFrom(const char* local, uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, local, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::vector<uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<uint8_t> hello(uint8_t terminal) {
    return zu::proto::encodeFrame(FrameType::Hello, zu::proto::helloPayload({1, terminal, 0, 0}));
}

// The type of the host's first frame within the time, or 0.
uint8_t firstFrameType(int fd, std::chrono::milliseconds timeout) {
    uint8_t head[3];
    std::size_t got = 0;
    const auto deadline = Clock::now() + timeout;
    while (got < sizeof head) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return 0;
        const auto n = ::recv(fd, head + got, sizeof head - got, 0);
        if (n <= 0) return 0;
        got += static_cast<std::size_t>(n);
    }
    return head[2];
}

// --- The attacker (a child process) ------------------------------------------------------

const char* const kAttackers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5",
                                  "127.0.0.6", "127.0.0.7", "127.0.0.8"};

// Connects as fast as it can and keeps up to `keep` connections open, oldest closed first.
// Prints how many connections it made and how many the host welcomed.
int attack(const std::string& kind, uint16_t port, int seconds) {
    // A real attacker sits on another machine and spends its own processor: here it shares the
    // link's, so it runs at the lowest priority (ZU_FLOOD_SAME_PRIORITY=1 keeps it equal).
    const char* same = std::getenv("ZU_FLOOD_SAME_PRIORITY");
    if (same == nullptr || std::strcmp(same, "1") != 0) ::setpriority(PRIO_PROCESS, 0, 19);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const std::size_t keep = std::min<std::size_t>(4000, limit.rlim_cur / 2 - 16);

    std::atomic<long> made{0};
    std::atomic<long> welcomed{0};
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    auto worker = [&](int index) {
        std::deque<int> open;
        std::vector<int> held;  // welcomed connections kept (slot grab)
        std::vector<bool> holds(256, false);
        auto lastBeat = Clock::now();
        if (kind == "none") {
            std::this_thread::sleep_until(end);
            return;
        }
        for (long i = index; Clock::now() < end; i += 2) {
            const bool oneAddress = kind == "idle" || kind == "grab";
            const char* from = oneAddress ? kAttackers[0] : kAttackers[i % 7];
            const int fd = connectFrom(from, port);
            if (fd < 0) continue;
            ++made;
            if (kind == "refused") sendAll(fd, hello(kTyping));  // held from 127.0.0.1
            if (kind == "takeover") sendAll(fd, hello(kReturning));
            if (kind == "grab") {
                // Numbers 100..254, this worker's half, each held once welcomed.
                const auto number = static_cast<uint8_t>(100 + i % 155);
                if (holds[number]) {
                    ::close(fd);
                    std::this_thread::sleep_for(1ms);
                } else if (sendAll(fd, hello(number)) &&
                           firstFrameType(fd, 1000ms) == static_cast<uint8_t>(FrameType::Welcome)) {
                    ++welcomed;
                    holds[number] = true;
                    held.push_back(fd);
                } else {
                    ::close(fd);
                }
                if (Clock::now() - lastBeat > 1s) {
                    for (int h : held) sendAll(h, zu::proto::encodeFrame(FrameType::Heartbeat));
                    lastBeat = Clock::now();
                }
                continue;
            }
            open.push_back(fd);
            if (open.size() > keep) {
                const int oldest = open.front();
                open.pop_front();
                uint8_t head[3];
                if (::recv(oldest, head, sizeof head, MSG_DONTWAIT) == 3 &&
                    head[2] == static_cast<uint8_t>(FrameType::Welcome))
                    ++welcomed;
                ::close(oldest);
            }
        }
        for (int fd : open) {
            uint8_t head[3];
            if (::recv(fd, head, sizeof head, MSG_DONTWAIT) == 3 &&
                head[2] == static_cast<uint8_t>(FrameType::Welcome))
                ++welcomed;
            ::close(fd);
        }
        for (int fd : held) ::close(fd);
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    std::printf("%ld %ld\n", made.load(), welcomed.load());
    return 0;
}

// --- The link's side: measurements -------------------------------------------------------

// -1 when /proc/self/fd cannot be opened itself (no descriptor left).
long openDescriptors() {
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/self/fd", ec);
    if (ec) return -1;
    long n = 0;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return -1;
        ++n;
    }
    return n;
}

double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

std::string text(const ZuText out) {
    return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
}

uint16_t linkPort() {
    ZuText out;
    ZuPorta(out);
    return static_cast<uint16_t>(std::stoi(text(out)));
}

struct Figures {
    long descriptorsBefore = 0;
    long descriptorsMax = 0;
    double rssBefore = 0;
    double rssMax = 0;
    long fileOpenFailures = 0;
    long descriptorCountFailures = 0;
    long fileOpens = 0;
    long keysSent = 0;
    long keysTaken = 0;
    long keysWrong = 0;
    std::vector<double> keyDelaysMs;
    double worstPollGapMs = 0;  // the key poll's own 1 ms sleeps, as the machine let it run
    std::vector<double> newcomerWaits;
    long newcomerRefused = 0;
    long returningRefused = 0;
    long returningWelcomed = 0;
    long attackerConnections = 0;
    long attackerWelcomed = 0;
};

// Terminal 7 on 127.0.0.1 types a key every 10 ms; the send times wait for ZuGet.
class Typist {
public:
    explicit Typist(uint16_t port) : m_fd(connectFrom("127.0.0.1", port)) {
        if (m_fd < 0 || !sendAll(m_fd, hello(kTyping)) ||
            firstFrameType(m_fd, 5000ms) != static_cast<uint8_t>(FrameType::Welcome)) {
            std::fprintf(stderr, "the typing terminal was not welcomed\n");
            std::exit(2);
        }
        m_thread = std::thread([this] { run(); });
    }
    ~Typist() {
        stop();
        ::close(m_fd);
    }

    // Stops typing; sent() is final from here on.
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

    // Takes the keys that arrived, each against the one sent next.
    void take(Figures& f) {
        for (uint8_t key = ZuGet(kTyping); key != 0; key = ZuGet(kTyping)) {
            std::lock_guard lock(m_mutex);
            if (m_sent.empty() || m_sent.front().first != key) {
                ++f.keysWrong;
                continue;
            }
            f.keyDelaysMs.push_back(msSince(m_sent.front().second));
            m_sent.pop_front();
            ++f.keysTaken;
        }
    }
    long sent() const { return m_count; }

private:
    void run() {
        auto next = Clock::now();
        while (!m_stop) {
            const auto key = static_cast<uint8_t>('A' + m_count % 26);
            {
                std::lock_guard lock(m_mutex);
                m_sent.emplace_back(key, Clock::now());
            }
            sendAll(m_fd, zu::proto::encodeFrame(FrameType::Keys, std::vector<uint8_t>{key}));
            ++m_count;
            uint8_t drain[512];
            while (::recv(m_fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
            }
            next += 10ms;
            std::this_thread::sleep_until(next);
        }
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_count{0};
    std::mutex m_mutex;
    std::deque<std::pair<uint8_t, Clock::time_point>> m_sent;
    std::thread m_thread;
};

// The attacker process, its output read at the end.
struct Attacker {
    pid_t pid = -1;
    int out = -1;
};

Attacker startAttacker(const std::string& kind, uint16_t port, int seconds) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string portText = std::to_string(port), secondsText = std::to_string(seconds);
    std::string self = "/proc/self/exe", flag = "--attack";
    std::string kindText = kind;
    char* argv[] = {self.data(),
                    flag.data(),
                    kindText.data(),
                    const_cast<char*>(portText.c_str()),
                    const_cast<char*>(secondsText.c_str()),
                    nullptr};
    Attacker a;
    if (posix_spawn(&a.pid, "/proc/self/exe", &actions, nullptr, argv, environ) != 0) std::exit(2);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    a.out = pipeFds[0];
    return a;
}

void finishAttacker(const Attacker& a, Figures& f) {
    std::string output;
    char buffer[128];
    for (ssize_t n; (n = ::read(a.out, buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(a.out);
    int status = 0;
    ::waitpid(a.pid, &status, 0);
    std::sscanf(output.c_str(), "%ld %ld", &f.attackerConnections, &f.attackerWelcomed);
}

struct Flood {
    const char* name;
    const char* attack;
    const char* slotsPerAddress;  // nullptr: unset (the default, no cap)
};

Figures runFlood(const Flood& flood, int seconds) {
    ::setenv("ZUCOMM_PORT", "0", 1);
    ::setenv("ZUCOMM_BIND", "127.0.0.1", 1);
    if (flood.slotsPerAddress)
        ::setenv("ZUCOMM_SLOTS_PER_ADDRESS", flood.slotsPerAddress, 1);
    else
        ::unsetenv("ZUCOMM_SLOTS_PER_ADDRESS");
    Figures f;
    f.descriptorsBefore = openDescriptors();
    if (ConfigZu(0, 0) == 0) std::exit(2);
    const uint16_t port = linkPort();
    Typist typist(port);
    // The link and the typing settle before the baseline. The keys typed meanwhile are taken and
    // not counted: a key left waiting through this pause would measure the pause, not the link.
    Figures settling;  // keysTaken and keysWrong only
    for (const auto settled = Clock::now() + 200ms; Clock::now() < settled;) {
        typist.take(settling);
        std::this_thread::sleep_for(1ms);
    }
    f.rssBefore = residentMb();
    const Attacker attacker = startAttacker(flood.attack, port, seconds);
    const auto end = Clock::now() + std::chrono::seconds(seconds);

    std::atomic<bool> stop{false};
    std::mutex figuresMutex;
    // A terminal from a quiet address joins every half second and leaves again.
    std::thread newcomer([&] {
        while (!stop) {
            const auto start = Clock::now();
            const int fd = connectFrom(kQuietAddress, port);
            const bool welcomed =
                fd >= 0 && sendAll(fd, hello(kNewcomer)) &&
                firstFrameType(fd, 5000ms) == static_cast<uint8_t>(FrameType::Welcome);
            {
                std::lock_guard lock(figuresMutex);
                if (welcomed)
                    f.newcomerWaits.push_back(msSince(start));
                else
                    ++f.newcomerRefused;
            }
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(500ms);
        }
    });
    // Terminal 9 drops its connection every second and reconnects 250 ms later (the take-over
    // flood tries to get its number meanwhile).
    std::thread returning([&] {
        if (std::strcmp(flood.attack, "takeover") != 0) return;
        while (!stop) {
            const int fd = connectFrom("127.0.0.1", port);
            const bool welcomed =
                fd >= 0 && sendAll(fd, hello(kReturning)) &&
                firstFrameType(fd, 5000ms) == static_cast<uint8_t>(FrameType::Welcome);
            {
                std::lock_guard lock(figuresMutex);
                ++(welcomed ? f.returningWelcomed : f.returningRefused);
            }
            std::this_thread::sleep_for(1s);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(250ms);
        }
    });

    auto lastPoll = Clock::now();
    for (int tick = 0; Clock::now() < end; ++tick) {
        f.worstPollGapMs = std::max(f.worstPollGapMs, msSince(lastPoll));
        lastPoll = Clock::now();
        typist.take(f);
        if (tick % 50 == 0) {  // about every 50 ms: the sampling itself costs CPU
            const long descriptors = openDescriptors();
            f.descriptorsMax = std::max(f.descriptorsMax, descriptors);
            if (descriptors < 0) ++f.descriptorCountFailures;
            f.rssMax = std::max(f.rssMax, residentMb());
            ++f.fileOpens;
            if (FILE* file = std::fopen("saida.txt", "w"))
                std::fclose(file);
            else
                ++f.fileOpenFailures;
        }
        std::this_thread::sleep_for(1ms);
    }
    stop = true;
    newcomer.join();
    returning.join();
    finishAttacker(attacker, f);
    typist.stop();
    f.keysSent = typist.sent() - settling.keysTaken - settling.keysWrong;
    const auto settle = Clock::now() + 2s;
    while (f.keysTaken + f.keysWrong < f.keysSent && Clock::now() < settle) {
        typist.take(f);
        std::this_thread::sleep_for(1ms);
    }
    ZuClose();
    std::remove("saida.txt");
    return f;
}

// The value at the fraction (0..1) of the sorted values; 0 for none.
double at(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// Whether the flood kept the bounds that do not depend on the machine's speed.
bool withinBounds(const Figures& f) {
    constexpr long kPlaces = 256, kSlots = 32, kMargin = 64;
    return f.keysTaken == f.keysSent && f.fileOpenFailures == 0 && f.descriptorCountFailures == 0 &&
           f.descriptorsMax - f.descriptorsBefore <= kPlaces + kSlots + kMargin;
}

void print(const Flood& flood, const Figures& f, int seconds) {
    const auto& waits = f.newcomerWaits;
    const double median = at(waits, 0.5);
    const double worst = at(waits, 1.0);
    std::printf("%s\n", flood.name);
    std::printf("  attacker: %ld connections (%.0f/s), %ld welcomed\n", f.attackerConnections,
                static_cast<double>(f.attackerConnections) / seconds, f.attackerWelcomed);
    std::printf("  descriptors: %ld before the link, at most %ld during (+%ld)\n",
                f.descriptorsBefore, f.descriptorsMax, f.descriptorsMax - f.descriptorsBefore);
    std::printf("  memory: %.1f MB resident before, at most %.1f MB (+%.1f MB)\n", f.rssBefore,
                f.rssMax, f.rssMax - f.rssBefore);
    std::printf("  file opens: %ld, failed %ld (and %ld descriptor counts failed)\n", f.fileOpens,
                f.fileOpenFailures, f.descriptorCountFailures);
    std::printf("  newcomer from %s: %zu welcomed, %ld not; wait median %.1f ms, worst %.1f ms\n",
                kQuietAddress, waits.size(), f.newcomerRefused, median, worst);
    std::printf(
        "  typing terminal: %ld keys sent, %ld taken, %ld lost or out of order; delay "
        "median %.2f ms, p99 %.1f ms, worst %.1f ms\n",
        f.keysSent, f.keysTaken, f.keysSent - f.keysTaken, at(f.keyDelaysMs, 0.5),
        at(f.keyDelaysMs, 0.99), at(f.keyDelaysMs, 1.0));
    std::printf("  the key poll's longest gap between two 1 ms polls: %.1f ms\n", f.worstPollGapMs);
    if (std::strcmp(flood.attack, "takeover") == 0)
        std::printf("  returning terminal 9: welcomed %ld times, refused %ld times\n",
                    f.returningWelcomed, f.returningRefused);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--attack") == 0)
        return attack(argv[2], static_cast<uint16_t>(std::atoi(argv[3])), std::atoi(argv[4]));
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // The usual soft limit of a desktop session: the link must leave descriptors for files.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur > 1024) {
        limit.rlim_cur = 1024;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    const Flood floods[] = {
        {"no flood (the attacker connects nothing)", "none", nullptr},
        {"refused hellos (number 7 held from 127.0.0.1), from 127.0.0.2-8", "refused", nullptr},
        {"idle connections (no hello) from 127.0.0.2", "idle", nullptr},
        {"take-over of number 9 while it reconnects, from 127.0.0.2-8", "takeover", nullptr},
        {"one address grabbing slots, no cap (the default)", "grab", nullptr},
        {"one address grabbing slots, ZUCOMM_SLOTS_PER_ADDRESS=4", "grab", "4"},
    };
    std::printf("link_flood: %d s per flood, soft descriptor limit %ld\n", seconds,
                ::sysconf(_SC_OPEN_MAX));
    bool ok = true;
    // A second argument names one attack to run alone (none, refused, idle, takeover, grab).
    const char* only = argc > 2 ? argv[2] : nullptr;
    for (const auto& flood : floods) {
        if (only != nullptr && std::strcmp(only, flood.attack) != 0) continue;
        const Figures f = runFlood(flood, seconds);
        print(flood, f, seconds);
        ok = withinBounds(f) && ok;
    }
    return ok ? 0 : 1;
}

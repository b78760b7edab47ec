// Soak of the link library: raw terminals connect, reconnect with the same number, hang up
// mid-frame, send keys, configuration replies and junk at random, while a "window" thread
// makes the service tool's calls (slot queries, key poll, commands, configuration request
// and write) and a "reader" thread polls ZuGetStr as the reply reader does. All against
// the real zucomm library in this process, on 127.0.0.1 and a port the system assigns.
//
// At the end every peer hangs up; then every slot must be free (ZuIPInfo and ZuIDInfo
// empty) and ZuATVInfo "0" within a bounded wait of 10 s (a slot whose keys nobody took
// stays in grace for ZUCOMM_GRACE_MS, 2 s by default), the library must still answer, and the
// resident memory must not have grown by more than a bound since the warm-up.
//
//   soak_driver [--seconds S (300)] [--peers-threads N (3)] [--slots K (32)]
//               [--rss-growth-mb M (16)] [--seed X] [--reopen-s R (60, 0 = never)]
// Exits 0 when every check holds, 1 otherwise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zucomm/zucomm.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int seconds = 300;
    int peerThreads = 3;
    int slots = 32;
    int rssGrowthMb = 16;
    unsigned seed = 0;
    int reopenSeconds = 60;
};

// Peers use terminal numbers 0..kNumbers-1: more than the slots, so some are refused.
constexpr int kNumbers = 48;
constexpr int kPeersPerThread = 16;

std::atomic<int> g_port{0};
std::atomic<bool> g_stop{false};

struct Counters {
    std::atomic<long> connects{0}, welcomed{0}, refused{0}, reconnects{0}, halfFrames{0}, junk{0},
        silent{0}, keysSent{0}, repliesSent{0}, hostClosed{0}, peerClosed{0}, keysTaken{0},
        bytesTaken{0}, gsets{0}, ssets{0}, apagainfo{0}, reopens{0}, badTexts{0}, calls{0};
} g_count;

std::string text(const ZuText t) { return std::string(reinterpret_cast<const char*>(t + 1), t[0]); }

long rssKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void appendFrame(std::string& out, uint8_t type, const std::string& payload = {}) {
    const size_t len = payload.size() + 1;
    out += static_cast<char>(len >> 8);
    out += static_cast<char>(len & 0xFF);
    out += static_cast<char>(type);
    out += payload;
}

std::string hello(int number) {
    std::string f;
    appendFrame(f, 0x01, std::string{'Z', 'U', 1, static_cast<char>(number), 0, 0});
    return f;
}

// ---- Raw terminals ----------------------------------------------------------------------

struct Peer {
    int fd = -1;
    int number = -1;
    bool welcomed = false;
    Clock::time_point lastSent{};
};

class PeerThread {
public:
    PeerThread(unsigned seed) : m_rng(seed), m_peers(kPeersPerThread) {}

    void run() {
        while (!g_stop) {
            drain();
            heartbeats();
            act();
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution(200, 3000)(m_rng)));
        }
        for (Peer& p : m_peers) close(p, false);
    }

private:
    int pick(int n) { return std::uniform_int_distribution(0, n - 1)(m_rng); }

    static int dial() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        sockaddr_in host{};
        host.sin_family = AF_INET;
        host.sin_port = htons(static_cast<uint16_t>(g_port.load()));
        ::inet_pton(AF_INET, "127.0.0.1", &host.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&host), sizeof host) != 0 &&
            errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return fd;
    }

    // Sends what fits; a peer whose buffer is full just loses the rest (it is a soak).
    bool send(Peer& p, const std::string& bytes) {
        if (p.fd < 0) return false;
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(p.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINPROGRESS)) {
                pollfd w{p.fd, POLLOUT, 0};
                if (::poll(&w, 1, 20) > 0) continue;
            }
            close(p, true);
            return false;
        }
        p.lastSent = Clock::now();
        return true;
    }

    void close(Peer& p, bool byHost) {
        if (p.fd < 0) return;
        ::close(p.fd);
        p.fd = -1;
        p.welcomed = false;
        ++(byHost ? g_count.hostClosed : g_count.peerClosed);
    }

    // Reads and drops what the host sent; notes WELCOME and REFUSE; an end of stream closes.
    void drain() {
        for (Peer& p : m_peers) {
            if (p.fd < 0) continue;
            char buffer[4096];
            while (true) {
                const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
                if (n > 0) {
                    if (!p.welcomed && n >= 3 && static_cast<uint8_t>(buffer[2]) == 0x81) {
                        p.welcomed = true;
                        ++g_count.welcomed;
                    } else if (!p.welcomed && n >= 3 && static_cast<uint8_t>(buffer[2]) == 0x82) {
                        ++g_count.refused;
                    }
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                close(p, true);
                break;
            }
        }
    }

    void heartbeats() {
        const auto now = Clock::now();
        for (Peer& p : m_peers) {
            if (p.fd >= 0 && p.welcomed && now - p.lastSent > std::chrono::milliseconds(800)) {
                std::string f;
                appendFrame(f, 0x02);
                send(p, f);
            }
        }
    }

    void connectAs(Peer& p, int number) {
        close(p, false);
        p.fd = dial();
        if (p.fd < 0) return;
        p.number = number;
        ++g_count.connects;
        send(p, hello(number));
    }

    void act() {
        Peer& p = m_peers[pick(kPeersPerThread)];
        const int roll = pick(100);
        if (p.fd < 0 || roll < 8) {  // connect (again) with a random number
            connectAs(p, pick(kNumbers));
        } else if (roll < 14) {  // reconnect with the same number, old socket still open
            const int oldFd = p.fd;
            p.fd = -1;
            connectAs(p, p.number);
            ++g_count.reconnects;
            if (pick(2) == 0)
                ::close(oldFd);  // hang up the old one, or let the host drop it
            else
                m_orphans.push_back(oldFd);
        } else if (roll < 20) {  // half a frame, then hang up
            std::string f;
            appendFrame(f, pick(2) ? 0x10 : 0x11, std::string(1 + pick(200), 'k'));
            send(p, f.substr(0, 1 + pick(static_cast<int>(f.size()) - 1)));
            ++g_count.halfFrames;
            close(p, false);
        } else if (roll < 23) {  // junk: a bad length or a type the host never gets
            std::string f = pick(2) ? std::string("\x00\x00", 2) : std::string("\x00\x01\xA0", 3);
            send(p, f);
            ++g_count.junk;
        } else if (roll < 25) {  // a socket that never says hello (the hello bound closes it)
            close(p, false);
            p.fd = dial();
            ++g_count.silent;
            if (p.fd >= 0 && pick(2)) send(p, hello(pick(kNumbers)).substr(0, 4));
        } else if (roll < 30) {  // hang up cleanly
            close(p, false);
        } else if (roll < 45) {  // a configuration reply, in one or several frames
            std::string record(183, '\0');
            for (auto& c : record) c = static_cast<char>(pick(256));
            std::string frames;
            for (size_t at = 0; at < record.size();) {
                const size_t n = std::min(record.size() - at, static_cast<size_t>(1 + pick(183)));
                appendFrame(frames, 0x11, record.substr(at, n));
                at += n;
            }
            if (send(p, frames)) ++g_count.repliesSent;
        } else {  // keys
            std::string keys(1 + pick(8), '\0');
            for (auto& c : keys) c = static_cast<char>(1 + pick(255));
            std::string f;
            appendFrame(f, 0x10, keys);
            if (send(p, f)) g_count.keysSent += static_cast<long>(keys.size());
        }
        // Old sockets left open after a reconnect: read them until the host closes them.
        for (auto it = m_orphans.begin(); it != m_orphans.end();) {
            char buffer[512];
            const ssize_t n = ::recv(*it, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ||
                m_orphans.size() > 32) {
                ::close(*it);
                it = m_orphans.erase(it);
            } else {
                ++it;
            }
        }
    }

public:
    ~PeerThread() {
        for (int fd : m_orphans) ::close(fd);
    }

private:
    std::mt19937 m_rng;
    std::vector<Peer> m_peers;
    std::vector<int> m_orphans;
};

// ---- The service tool's side ------------------------------------------------------------

bool openLink() {
    if (ConfigZu(0, 0) == 0) return false;
    ZuText port;
    ZuPorta(port);
    g_port = std::atoi(text(port).c_str());
    return g_port > 0;
}

// One pass of what the window does: the list refresh, the key poll, a command now and
// then, a configuration request or write now and then. Texts are checked for sense.
void windowPass(std::mt19937& rng, std::atomic<int>& readerTerminal, const Options& o) {
    auto pick = [&](int n) { return std::uniform_int_distribution(0, n - 1)(rng); };
    const int slots = ZuNterm();
    if (slots != o.slots) ++g_count.badTexts;
    uint8_t terminal = 0;
    ZuText ip, id, out;
    for (int s = 0; s < slots; ++s) {
        ZuIPInfo(ip, static_cast<uint8_t>(s));
        ZuIDInfo(id, static_cast<uint8_t>(s));
        g_count.calls += 2;
        const std::string ipText = text(ip), idText = text(id);
        if (!ipText.empty() && ipText != "127.0.0.1") ++g_count.badTexts;
        if (!idText.empty()) {
            const int n = std::atoi(idText.c_str());
            if (idText.find_first_not_of("0123456789") != std::string::npos || n >= kNumbers)
                ++g_count.badTexts;
            terminal = static_cast<uint8_t>(n);
        }
        if (const uint8_t key = ZuGet(terminal)) {
            ++g_count.keysTaken;
            if (pick(4) == 0) ZuExibirCaracter(terminal, key);
        }
    }
    ZuATVInfo(out);
    const int active = std::atoi(text(out).c_str());
    if (text(out).empty() || active < 0 || active > slots) ++g_count.badTexts;

    const int T = pick(kNumbers);
    switch (pick(40)) {
        case 0:
            ZuExibirTexto(T, "Soak");
            break;
        case 1:
            ZuApagarTela(T);
            break;
        case 2:
            ZuPosicao(T, pick(8), pick(40));
            break;
        case 3: {
            const uint8_t bytes[] = {'1', '2', 0, '\r', '\n'};
            ZuSerial(T, bytes, sizeof bytes);
            break;
        }
        case 4:
            ZuAciona(T, pick(2) ? 51 : 48);
            break;
        case 5:
            ZuPrint(T, 'P');
            break;
        case 6:
            ZuAbreSerial(T, 0);
            ZuFechaSerial(T, 0);
            break;
        case 7:
        case 8:
        case 9:  // configuration request: the reader follows this terminal
            readerTerminal = T;
            ZuGset(T);
            ++g_count.gsets;
            break;
        case 10: {  // configuration write: the host closes that connection afterwards
            std::vector<uint8_t> record(183, 0x33);
            ZuSset(T);
            ZuSend(T, record.data(), static_cast<int32_t>(record.size()));
            ++g_count.ssets;
            break;
        }
        case 11:
            ZuApagainfo(T);
            ++g_count.apagainfo;
            break;
        default:
            break;
    }
}

bool allSlotsFree(int slots) {
    ZuText ip, id, out;
    for (int s = 0; s < slots; ++s) {
        ZuIPInfo(ip, static_cast<uint8_t>(s));
        ZuIDInfo(id, static_cast<uint8_t>(s));
        if (ip[0] != 0 || id[0] != 0) return false;
    }
    ZuATVInfo(out);
    return text(out) == "0";
}

// A fresh terminal that says hello and expects WELCOME for slot 0 within a few seconds.
bool welcomedInSlotZero() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons(static_cast<uint16_t>(g_port.load()));
    ::inet_pton(AF_INET, "127.0.0.1", &host.sin_addr);
    bool ok = false;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&host), sizeof host) == 0) {
        const std::string h = hello(7);
        uint8_t welcome[5] = {};
        size_t got = 0;
        if (::send(fd, h.data(), h.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(h.size())) {
            while (got < sizeof welcome) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 5000) <= 0) break;
                const ssize_t n = ::recv(fd, welcome + got, sizeof welcome - got, 0);
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
        }
        ok = got == sizeof welcome && welcome[2] == 0x81 && welcome[4] == 0;
    }
    if (fd >= 0) ::close(fd);
    return ok;
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--seconds")
            o.seconds = value;
        else if (name == "--peers-threads")
            o.peerThreads = value;
        else if (name == "--slots")
            o.slots = value;
        else if (name == "--rss-growth-mb")
            o.rssGrowthMb = value;
        else if (name == "--seed")
            o.seed = static_cast<unsigned>(value);
        else if (name == "--reopen-s")
            o.reopenSeconds = value;
        else
            return false;
    }
    return argc % 2 == 1 && o.seconds >= 1 && o.peerThreads >= 1 && o.peerThreads <= 16 &&
           o.slots >= 1 && o.slots <= 255 && o.rssGrowthMb >= 1 && o.reopenSeconds >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    o.seed = static_cast<unsigned>(Clock::now().time_since_epoch().count());
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: soak_driver [--seconds S] [--peers-threads N] [--slots K] "
                     "[--rss-growth-mb M] [--seed X] [--reopen-s R]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    ::setenv("ZUCOMM_PORT", "0", 1);
    ::setenv("ZUCOMM_BIND", "127.0.0.1", 1);
    ::setenv("ZUCOMM_SLOTS", std::to_string(o.slots).c_str(), 1);
    ::setenv("ZUCOMM_HELLO_MS", "1000", 1);      // silent sockets are closed soon
    ::setenv("ZUCOMM_HEARTBEAT_MS", "1000", 1);  // peers that stop talking go within 3 s
    if (!openLink()) {
        std::fprintf(stderr, "the link did not open\n");
        return 1;
    }
    std::printf(
        "soak_driver: %d s, %d peer threads x %d sockets, %d slots, %d terminal numbers, "
        "seed %u\n",
        o.seconds, o.peerThreads, kPeersPerThread, o.slots, kNumbers, o.seed);
    std::fflush(stdout);

    std::vector<std::unique_ptr<PeerThread>> peerObjects;
    std::vector<std::thread> threads;
    for (int i = 0; i < o.peerThreads; ++i) {
        peerObjects.push_back(std::make_unique<PeerThread>(o.seed + 1 + i));
        threads.emplace_back([p = peerObjects.back().get()] { p->run(); });
    }
    // The reply reader: polls ZuGetStr back to back while a request is "open", with a
    // short rest in between so the soak does not take a whole core.
    std::atomic<int> readerTerminal{0};
    threads.emplace_back([&] {
        ZuText out;
        while (!g_stop) {
            for (int i = 0; i < 200 && !g_stop; ++i) {
                ZuGetStr(out, static_cast<uint8_t>(readerTerminal.load()));
                g_count.bytesTaken += out[0];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // The window: a pass every 5 ms (a faster key poll than the real one), a reopen of the
    // link now and then; the resident size is taken once the warm-up is over.
    std::mt19937 rng(o.seed);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(o.seconds);
    const auto warm = start + std::chrono::seconds(std::min(20, std::max(1, o.seconds / 5)));
    auto nextReopen = start + std::chrono::seconds(o.reopenSeconds);
    long warmRss = 0, peakRss = 0;
    bool openFailed = false;
    while (Clock::now() < end) {
        windowPass(rng, readerTerminal, o);
        if (o.reopenSeconds > 0 && Clock::now() >= nextReopen) {
            ZuClose();
            if (!openLink()) openFailed = true;
            ++g_count.reopens;
            nextReopen += std::chrono::seconds(o.reopenSeconds);
        }
        if (warmRss == 0 && Clock::now() >= warm) warmRss = rssKb();
        peakRss = std::max(peakRss, rssKb());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    g_stop = true;
    for (auto& t : threads) t.join();
    peerObjects.clear();  // every socket is closed now

    // Every slot must come free once all peers are gone.
    const auto freeDeadline = Clock::now() + std::chrono::seconds(10);
    while (!allSlotsFree(o.slots) && Clock::now() < freeDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double freeMs = std::chrono::duration<double, std::milli>(
                              Clock::now() - (freeDeadline - std::chrono::seconds(10)))
                              .count();
    const bool slotsFree = allSlotsFree(o.slots);
    // And the link still serves: a new terminal gets the first slot.
    const bool stillServes = slotsFree && welcomedInSlotZero();
    const long endRss = rssKb();
    ZuClose();
    if (warmRss == 0) warmRss = endRss;

    const long growthKb = endRss - warmRss;
    std::printf(
        "  peers: %ld connects (%ld welcomed, %ld refused), %ld same-number reconnects, "
        "%ld half frames, %ld junk, %ld silent sockets\n",
        g_count.connects.load(), g_count.welcomed.load(), g_count.refused.load(),
        g_count.reconnects.load(), g_count.halfFrames.load(), g_count.junk.load(),
        g_count.silent.load());
    std::printf(
        "  peers: %ld keys and %ld configuration replies sent; %ld closes by the host, "
        "%ld by the peers\n",
        g_count.keysSent.load(), g_count.repliesSent.load(), g_count.hostClosed.load(),
        g_count.peerClosed.load());
    std::printf(
        "  window: %ld slot queries, %ld keys taken, %ld reply bytes taken, %ld requests, "
        "%ld writes, %ld ZuApagainfo, %ld reopens; %ld texts out of sense\n",
        g_count.calls.load(), g_count.keysTaken.load(), g_count.bytesTaken.load(),
        g_count.gsets.load(), g_count.ssets.load(), g_count.apagainfo.load(),
        g_count.reopens.load(), g_count.badTexts.load());
    std::printf("  after the last peer hung up: every slot free %s (%.0f ms)\n",
                slotsFree ? "yes" : "NO", freeMs);
    std::printf("  afterwards a new terminal is welcomed in slot 0: %s\n",
                stillServes ? "yes" : "NO");
    std::printf(
        "  VmRSS: %.1f MB after warm-up, %.1f MB at the end (growth %.1f MB, bound %d MB), "
        "peak %.1f MB\n",
        static_cast<double>(warmRss) / 1024.0, static_cast<double>(endRss) / 1024.0,
        static_cast<double>(growthKb) / 1024.0, o.rssGrowthMb,
        static_cast<double>(peakRss) / 1024.0);
    const bool ok = slotsFree && stillServes && !openFailed && g_count.badTexts == 0 &&
                    growthKb < o.rssGrowthMb * 1024L && g_count.welcomed > 0;
    std::printf("%s\n", ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}

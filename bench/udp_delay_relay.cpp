// udp_delay_relay: a UDP relay on 127.0.0.1 that holds every datagram for a fixed time in
// each direction, and drops a share of them, so TFTP uploads can be timed at a chosen round
// trip and loss without netem.
//
//   udp_delay_relay --server-port S [--listen-port P] [--delay-us D] [--max-seconds T]
//                   [--loss PERCENT] [--loss-up PERCENT] [--loss-down PERCENT] [--seed N]
//                   [--trace FILE]
//
// Clients send their request to P (0: a free port, printed on the first line of standard
// output); it goes on to 127.0.0.1:S. TFTP answers from a new port (the transfer ID): for
// every port the server answers a client from, the relay opens a port of its own towards that
// client, so the client sees the same change of transfer ID it would see without the relay.
// Each datagram waits D microseconds (one way; a round trip is 2 D) before it goes on.
// --loss drops that percentage of the datagrams in each direction (--loss-up towards the server,
// --loss-down towards the client, for one direction alone); whether a datagram is dropped is
// drawn from a generator of its own for each direction, seeded with N (default 1), so a seed
// replays the same losses for the same traffic. The counts go to standard error at the end,
// with the number of TFTP DATA packets the client sent (those lost on purpose included).
// --trace writes a line for each datagram as it arrives and as it goes on (microseconds since
// the start, direction, TFTP opcode and block, "dropped" for one lost on purpose): where an
// upload's time went.
// Loopback only; ends after T seconds (default 900) or on SIGINT/SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

constexpr size_t kMaxSessions = 64;
constexpr size_t kMaxQueued = 200000;  // datagrams held at once; more are dropped
constexpr int kSocketBuffer = 8 << 20;

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

int openSocket(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
    const sockaddr_in a = loopback(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

uint16_t portOf(int fd) {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

struct Held {
    Clock::time_point due;
    int fd;
    uint16_t toPort;
    std::vector<uint8_t> bytes;
};

// One client port and the ports that face it: `up` towards the server, one `down` socket
// per server port that answered.
struct Session {
    uint16_t clientPort = 0;
    int up = -1;
    std::map<uint16_t, int> downByServerPort;
};

// What a socket is: the listening one, a session's `up`, or a session's `down` for a port.
struct Role {
    enum Kind { Listen, Up, Down } kind = Listen;
    Session* session = nullptr;
    uint16_t serverPort = 0;
};

struct Options {
    uint16_t serverPort = 0;
    uint16_t listenPort = 0;
    long delayUs = 2500;
    long maxSeconds = 900;
    double lossUp = 0;  // percent
    double lossDown = 0;
    unsigned long seed = 1;
    std::string trace;  // a file for the per-datagram trace; none when empty
};

// Drops a share of the datagrams of one direction, from its own seeded generator.
class Dropper {
public:
    Dropper(double percent, unsigned long seed) : m_drop(percent / 100.0), m_random(seed) {}
    bool drop() {
        ++m_seen;
        if (!m_drop(m_random)) return false;
        ++m_dropped;
        return true;
    }
    uint64_t seen() const { return m_seen; }
    uint64_t dropped() const { return m_dropped; }

private:
    std::bernoulli_distribution m_drop;
    std::mt19937_64 m_random;
    uint64_t m_seen = 0;
    uint64_t m_dropped = 0;
};

bool parsePercent(const char* text, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= 0 && v <= 100)) return false;
    out = v;
    return true;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--trace") {
            o.trace = argv[i + 1];
            continue;
        }
        if (name == "--loss" || name == "--loss-up" || name == "--loss-down") {
            double percent = 0;
            if (!parsePercent(argv[i + 1], percent)) return false;
            if (name != "--loss-down") o.lossUp = percent;
            if (name != "--loss-up") o.lossDown = percent;
            continue;
        }
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (name == "--seed" && value >= 0)
            o.seed = static_cast<unsigned long>(value);
        else if (name == "--server-port" && value > 0 && value < 65536)
            o.serverPort = static_cast<uint16_t>(value);
        else if (name == "--listen-port" && value >= 0 && value < 65536)
            o.listenPort = static_cast<uint16_t>(value);
        else if (name == "--delay-us" && value >= 0 && value <= 10000000)
            o.delayUs = value;
        else if (name == "--max-seconds" && value > 0)
            o.maxSeconds = value;
        else
            return false;
    }
    return argc % 2 == 1 && o.serverPort != 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: udp_delay_relay --server-port S [--listen-port P] [--delay-us D] "
                     "[--max-seconds T] [--loss PERCENT] [--loss-up PERCENT] "
                     "[--loss-down PERCENT] [--seed N] [--trace FILE]\n");
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const int listenFd = openSocket(options.listenPort);
    if (listenFd < 0) {
        std::perror("udp_delay_relay: listening socket");
        return 1;
    }
    std::printf("%u\n", portOf(listenFd));
    std::fflush(stdout);

    std::FILE* trace = nullptr;
    if (!options.trace.empty() && !(trace = std::fopen(options.trace.c_str(), "w"))) {
        std::perror("udp_delay_relay: trace file");
        return 1;
    }
    const auto started = Clock::now();
    // One line of the trace: when, which way ("up" towards the server), what, and what became
    // of it.
    auto note = [&](bool towardsServer, const uint8_t* bytes, size_t size, const char* what) {
        if (!trace) return;
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
        const unsigned opcode = size >= 2 ? bytes[0] << 8 | bytes[1] : 0;
        const unsigned block = size >= 4 ? bytes[2] << 8 | bytes[3] : 0;
        static const char* const names[] = {"?", "RRQ", "WRQ", "DATA", "ACK", "ERROR", "OACK"};
        std::fprintf(trace, "%lld %s %s %u %s\n", static_cast<long long>(us),
                     towardsServer ? "up" : "down", names[opcode < 7 ? opcode : 0],
                     opcode == 3 || opcode == 4 ? block : 0u, what);
    };

    const auto delay = std::chrono::microseconds(options.delayUs);
    const auto end = Clock::now() + std::chrono::seconds(options.maxSeconds);
    std::map<uint16_t, std::unique_ptr<Session>> sessions;  // by client port
    std::map<int, Role> roles{{listenFd, Role{}}};
    std::deque<Held> held;  // one delay for all: due times only grow
    std::vector<uint8_t> buffer(65536);
    uint64_t dropped = 0;
    uint64_t dataFromClient = 0;
    // Two generators from one seed, so the losses of one direction do not depend on how much
    // went the other way.
    Dropper up(options.lossUp, options.seed * 2 + 1);
    Dropper down(options.lossDown, options.seed * 2 + 2);

    auto hold = [&](int fd, uint16_t toPort, size_t size, Dropper& loss) {
        const bool towardsServer = &loss == &up;
        if (loss.drop()) {
            note(towardsServer, buffer.data(), size, "dropped");
            return;
        }
        note(towardsServer, buffer.data(), size, "in");
        if (held.size() >= kMaxQueued) {
            ++dropped;
            return;
        }
        held.push_back({Clock::now() + delay, fd, toPort,
                        std::vector<uint8_t>(buffer.begin(),
                                             buffer.begin() + static_cast<std::ptrdiff_t>(size))});
    };

    while (!g_stop && Clock::now() < end) {
        std::vector<pollfd> fds;
        fds.reserve(roles.size());
        for (const auto& [fd, role] : roles) fds.push_back({fd, POLLIN, 0});
        timespec wait{0, 50'000'000};
        if (!held.empty()) {
            const auto left = std::max(Clock::duration::zero(), held.front().due - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            if (ns < 50'000'000) wait = {0, static_cast<long>(ns)};
        }
        if (ppoll(fds.data(), fds.size(), &wait, nullptr) < 0 && errno != EINTR) break;
        for (const pollfd& p : fds) {
            if (!(p.revents & POLLIN)) continue;
            const Role role = roles[p.fd];
            for (;;) {
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                const ssize_t n = recvfrom(p.fd, buffer.data(), buffer.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &fromSize);
                if (n < 0) break;
                if (from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;  // loopback only
                const uint16_t fromPort = ntohs(from.sin_port);
                const auto size = static_cast<size_t>(n);
                const bool data = size >= 4 && buffer[0] == 0 && buffer[1] == 3;  // TFTP DATA
                if (role.kind != Role::Up && data) ++dataFromClient;
                if (role.kind == Role::Listen) {
                    auto& session = sessions[fromPort];
                    if (!session) {
                        if (sessions.size() > kMaxSessions) {
                            sessions.erase(fromPort);
                            continue;
                        }
                        session = std::make_unique<Session>();
                        session->clientPort = fromPort;
                        session->up = openSocket(0);
                        if (session->up < 0) {
                            sessions.erase(fromPort);
                            continue;
                        }
                        roles[session->up] = Role{Role::Up, session.get(), 0};
                    }
                    hold(session->up, options.serverPort, size, up);
                } else if (role.kind == Role::Up) {
                    Session& s = *role.session;
                    auto found = s.downByServerPort.find(fromPort);
                    if (found == s.downByServerPort.end()) {
                        const int down = openSocket(0);
                        if (down < 0) continue;
                        roles[down] = Role{Role::Down, &s, fromPort};
                        found = s.downByServerPort.emplace(fromPort, down).first;
                    }
                    hold(found->second, s.clientPort, size, down);
                } else if (fromPort == role.session->clientPort) {
                    hold(role.session->up, role.serverPort, size, up);
                }
            }
        }
        const auto now = Clock::now();
        while (!held.empty() && held.front().due <= now) {
            const Held& h = held.front();
            const sockaddr_in to = loopback(h.toPort);
            sendto(h.fd, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
            note(roles.at(h.fd).kind == Role::Up, h.bytes.data(), h.bytes.size(), "out");
            held.pop_front();
        }
    }
    for (const auto& [fd, role] : roles) close(fd);
    if (trace) std::fclose(trace);
    if (dropped)
        std::fprintf(stderr, "udp_delay_relay: %llu datagrams dropped (queue full)\n",
                     static_cast<unsigned long long>(dropped));
    std::fprintf(stderr, "udp_delay_relay: %llu DATA packets from the client\n",
                 static_cast<unsigned long long>(dataFromClient));
    if (options.lossUp > 0 || options.lossDown > 0)
        std::fprintf(stderr,
                     "udp_delay_relay: lost on purpose %llu of %llu towards the server, %llu of "
                     "%llu towards the client\n",
                     static_cast<unsigned long long>(up.dropped()),
                     static_cast<unsigned long long>(up.seen()),
                     static_cast<unsigned long long>(down.dropped()),
                     static_cast<unsigned long long>(down.seen()));
    return 0;
}

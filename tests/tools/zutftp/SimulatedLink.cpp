#include "tests/tools/zutftp/SimulatedLink.h"

#include <algorithm>
#include <queue>
#include <sstream>
#include <tuple>
#include <vector>

namespace zu::test {

using namespace tftp;
namespace emu = zu::emu::tftp;
using Clock = std::chrono::steady_clock;

namespace {

std::string describe(const Packet& p) {
    switch (p.opcode) {
        case Opcode::Data:
            return "DATA " + std::to_string(p.block);
        case Opcode::Ack:
            return "ACK " + std::to_string(p.block);
        case Opcode::Oack:
            return "OACK";
        case Opcode::Wrq:
            return "WRQ";
        case Opcode::Error:
            return "ERROR " + std::to_string(p.errorCode);
        default:
            return "other";
    }
}

const auto kServerAddress = asio::ip::make_address_v4("10.0.0.7");
constexpr uint16_t kListenPort = 69;
constexpr uint32_t kClientAddress = 0x0a000001;

struct InFlight {
    Clock::time_point due;
    uint64_t order;  // datagrams due at once arrive in the order sent
    bool toServer;
    uint16_t serverPort;  // towards the server: the port it goes to; back: the port it left
    uint16_t clientPort;
    Bytes bytes;
    bool operator>(const InFlight& o) const {
        return std::tie(due, order) > std::tie(o.due, o.order);
    }
};

}  // namespace

int SimulatedRun::dataSent() const {
    int sent = 0;
    for (const auto& [block, copies] : dataCopies) sent += copies;
    return sent;
}

int SimulatedRun::mostCopies() const {
    int most = 0;
    for (const auto& [block, copies] : dataCopies) most = std::max(most, copies);
    return most;
}

SimulatedRun simulateUpload(const std::string& file, SessionOptions options,
                            emu::ServerSettings settings, const LinkScript& link,
                            std::chrono::seconds limit) {
    SimulatedRun run;
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    const Clock::time_point start = now;
    options.now = [&now] { return now; };
    settings.store = [&run](Bytes image) {
        run.stored.assign(image.begin(), image.end());
        return std::string();
    };

    std::istringstream source(file);
    PutSession session(Endpoint(kServerAddress, kListenPort), "fw.bin", source, options);
    emu::TftpWriteServer server(settings);

    std::priority_queue<InFlight, std::vector<InFlight>, std::greater<>> wire;
    uint64_t order = 0;
    uint16_t clientPort = 5000;
    uint16_t transferPort = 40000;
    std::map<std::pair<int, uint16_t>, int> copiesUp, copiesDown;  // by opcode and number

    // One line per event: the simulated time in microseconds, who, what.
    auto note = [&](const char* who, const Bytes& bytes, const char* what) {
        if (!link.trace) return;
        const auto p = parsePacket(bytes);
        *link.trace << std::chrono::duration_cast<std::chrono::microseconds>(now - start).count()
                    << ' ' << who << ' ' << (p ? describe(*p) : std::string("?")) << ' ' << what
                    << '\n';
    };
    auto lost = [&](const Bytes& bytes, bool up) {
        const auto p = parsePacket(bytes);
        if (!p) return false;
        auto& seen = (up ? copiesUp : copiesDown)[{static_cast<int>(p->opcode), p->block}];
        const bool gone = (up ? link.loseUp : link.loseDown)(*p, seen++);
        note(up ? "client sends" : "server sends", bytes, gone ? "(lost)" : "");
        return gone;
    };
    auto fromClient = [&](const Reaction& r) {
        auto put = [&](const Datagram& d) {
            if (const auto p = parsePacket(d.bytes); p && p->opcode == Opcode::Data)
                ++run.dataCopies[p->block];
            if (lost(d.bytes, true)) return;
            wire.push({now + link.oneWay, order++, true, d.to.port(), clientPort, d.bytes});
        };
        for (const auto& d : r.send) put(d);
        if (!r.sendFromNewPort.empty()) ++clientPort;
        for (const auto& d : r.sendFromNewPort) put(d);
    };
    Clock::time_point serverFreeAt = now;  // a slow server reads nothing before this
    auto fromServer = [&](const std::vector<emu::Outgoing>& out) {
        serverFreeAt = now + emu::busyAfter(out, settings);
        for (const auto& o : out) {
            if (o.via != emu::Via::Listen) ++run.answers;
            if (o.via == emu::Via::NewTransfer) ++transferPort;
            const uint16_t port = o.via == emu::Via::Listen ? kListenPort : transferPort;
            if (lost(o.datagram, false)) continue;
            for (int i = 0; i < (link.doubleDown ? 2 : 1); ++i)
                wire.push({now + link.oneWay, order++, false, port, o.to.port, o.datagram});
        }
    };

    fromClient(session.start());
    while (now - start < limit) {
        const bool running = session.state() == SessionState::Running;
        if (!running && !server.transferRunning() && wire.empty()) break;
        Clock::time_point next = Clock::time_point::max();
        if (!wire.empty()) next = wire.top().due;
        if (running && session.deadline()) next = std::min(next, *session.deadline());
        if (server.deadline()) next = std::min(next, std::max(*server.deadline(), serverFreeAt));
        if (next == Clock::time_point::max()) break;
        now = std::max(now, next);
        if (!wire.empty() && wire.top().due <= now) {
            InFlight d = wire.top();
            wire.pop();
            if (d.toServer && now < serverFreeAt) {
                d.due = serverFreeAt;  // it waits, keeping its place among the others
                wire.push(d);
                continue;
            }
            note(d.toServer ? "server reads" : "client reads", d.bytes, "");
            if (d.toServer) {
                const emu::Endpoint from{kClientAddress, d.clientPort};
                fromServer(d.serverPort == kListenPort
                               ? server.onListenDatagram(from, d.bytes, now)
                               : server.onTransferDatagram(from, d.bytes, now));
            } else if (d.clientPort == clientPort && running) {
                const bool wasRunning = session.state() == SessionState::Running;
                fromClient(session.onDatagram(Endpoint(kServerAddress, d.serverPort), d.bytes));
                if (wasRunning && session.state() != SessionState::Running)
                    run.elapsed =
                        std::chrono::duration_cast<std::chrono::microseconds>(now - start);
            }
        } else if (running && session.deadline() && *session.deadline() <= now) {
            if (link.trace)
                *link.trace
                    << std::chrono::duration_cast<std::chrono::microseconds>(now - start).count()
                    << " client timer\n";
            fromClient(session.onTimer());
            if (session.state() != SessionState::Running)
                run.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - start);
        } else if (now >= serverFreeAt) {
            fromServer(server.onTimer(now));
        }
    }
    run.state = session.state();
    run.timeouts = session.timeouts();
    run.probes = session.probes();
    run.resends = session.resends();
    run.repairs = session.repairs();
    run.repeatsCounted = session.repeatsCounted();
    run.splitWindows = session.splitWindows();
    return run;
}

}  // namespace zu::test

#include "tests/tools/zutftp/ScriptedServer.h"

#include <algorithm>
#include <array>

namespace zu::test {

using namespace tftp;
using udp = asio::ip::udp;
using namespace std::chrono_literals;

namespace {

const auto kLoopback = asio::ip::make_address("127.0.0.1");

// Nothing at all for this long ends the server: the client gave up or never came.
constexpr auto kIdleEnd = 5s;

}  // namespace

ScriptedServer::ScriptedServer(Script script)
    : m_script(std::move(script)), m_listen(m_io, udp::endpoint(kLoopback, 0)) {}

ScriptedServer::~ScriptedServer() { join(); }

uint16_t ScriptedServer::port() const { return m_listen.local_endpoint().port(); }

void ScriptedServer::start() {
    m_thread = std::thread([this] { serve(); });
}

void ScriptedServer::join() {
    if (m_thread.joinable()) m_thread.join();
}

std::optional<Bytes> ScriptedServer::receive(udp::socket& s, udp::endpoint& from,
                                             std::chrono::milliseconds timeout) {
    std::array<uint8_t, 65536> buf{};
    std::optional<Bytes> got;
    s.async_receive_from(asio::buffer(buf), from, [&](std::error_code ec, std::size_t n) {
        if (!ec) got = Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
    });
    m_io.restart();
    m_io.run_for(timeout);
    if (!m_io.stopped()) {
        s.cancel();
        m_io.run();
    }
    return got;
}

void ScriptedServer::serve() {
    for (;;) {
        udp::endpoint client;
        const auto datagram = receive(m_listen, client, kIdleEnd);
        if (!datagram) return;
        auto request = parsePacket(*datagram);
        if (!request || request->opcode != Opcode::Wrq) {
            ++strayDatagrams;
            continue;
        }
        request->payload = {};
        requests.push_back(*request);
        if (transfer(client, *request) != Ending::Aborted) return;
    }
}

ScriptedServer::Ending ScriptedServer::transfer(const udp::endpoint& client,
                                                const Packet& request) {
    udp::socket socket(m_io, udp::endpoint(kLoopback, 0));
    const bool offered = !request.options.empty();
    auto send = [&](const Bytes& b) { socket.send_to(asio::buffer(b), client); };

    if (offered && m_script.options == OptionAnswer::Refuse) {
        send(makeError(m_script.refusalCode, "Options refused"));
        return Ending::Aborted;
    }

    // The answer: an OACK for what it takes, or ACK 0.
    std::size_t block = kDefaultBlockSize;
    std::size_t window = 1;
    Options granted;
    if (offered && m_script.options == OptionAnswer::Grant) {
        for (const auto& o : request.options) {
            const auto n = parseOptionNumber(o.value);
            if (!n) continue;
            if (equalsIgnoreCase(o.name, kOptBlockSize)) {
                block = std::min<std::size_t>(*n, m_script.largestBlock);
                granted.push_back({o.name, std::to_string(block)});
            } else if (equalsIgnoreCase(o.name, kOptWindowSize)) {
                window = std::min<std::size_t>(*n, m_script.largestWindow);
                granted.push_back({o.name, std::to_string(window)});
            } else if (equalsIgnoreCase(o.name, kOptTransferSize)) {
                granted.push_back(o);
            }
        }
    }
    const Bytes answer = granted.empty() ? makeAck(0) : makeOack(granted);
    std::map<uint16_t, int> ackCopies;
    auto answerWith = [&](const Bytes& b) {
        if (m_script.ackDelay.count() > 0) std::this_thread::sleep_for(m_script.ackDelay);
        if (const auto p = parsePacket(b);
            p && p->opcode == Opcode::Ack && m_script.loseAck(p->block, ackCopies[p->block]++))
            return;  // lost on the way
        send(b);
        if (m_script.ackTwice) send(b);
    };
    if (!granted.empty() && m_script.lostOacks > 0)
        --m_script.lostOacks;  // lost on the way: the client hears nothing
    else
        answerWith(answer);

    uint64_t inOrder = 0;      // blocks stored
    std::size_t inWindow = 0;  // blocks stored since the last ACK
    bool gapAcked = false;
    auto quietSince = std::chrono::steady_clock::now();
    for (;;) {
        udp::endpoint from;
        const auto datagram = receive(socket, from, m_script.quietResend);
        if (!datagram) {
            if (std::chrono::steady_clock::now() - quietSince > kIdleEnd) return Ending::Silent;
            // The client may have missed the answer, or lost the end of a window: say again
            // where we are.
            answerWith(inOrder == 0 ? answer : makeAck(static_cast<uint16_t>(inOrder)));
            continue;
        }
        quietSince = std::chrono::steady_clock::now();
        const auto p = parsePacket(*datagram);
        if (from != client) {
            ++strayDatagrams;
            socket.send_to(asio::buffer(makeError(kUnknownTransferId, "Unknown transfer ID")),
                           from);
            continue;
        }
        if (!p) continue;
        if (p->opcode == Opcode::Error) {
            errorsReceived.push_back(p->errorCode);
            return Ending::Aborted;
        }
        if (p->opcode != Opcode::Data) {
            ++strayDatagrams;
            continue;
        }
        if (m_script.loseData(p->block, dataArrivals[p->block]++)) continue;
        const auto expected = static_cast<uint16_t>(inOrder + 1);
        if (p->block != expected) {
            // A gap (or an old copy): say once where we are, then wait for the resend.
            if (!gapAcked) answerWith(makeAck(static_cast<uint16_t>(inOrder)));
            gapAcked = true;
            inWindow = 0;
            continue;
        }
        received.append(p->payload.begin(), p->payload.end());
        ++inOrder;
        ++inWindow;
        gapAcked = false;
        const bool last = p->payload.size() < block;
        if (inWindow == window || last) {
            inWindow = 0;
            answerWith(makeAck(p->block));
        }
        if (last) {
            blockSize = block;
            windowSize = window;
            // Linger a little: the last block again means our last ACK was lost, and gets it
            // again; any other DATA after the end shows a client that misbehaves.
            while (const auto late = receive(socket, from, 300ms)) {
                const auto q = parsePacket(*late);
                if (from == client && q && q->opcode == Opcode::Data && q->block == p->block)
                    answerWith(makeAck(p->block));
                else
                    ++strayDatagrams;
            }
            return Ending::Completed;
        }
    }
}

}  // namespace zu::test

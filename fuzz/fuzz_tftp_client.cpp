// What zutftp reads from a server: any datagram (ACK, OACK, ERROR, anything else) goes through
// the packet decoder and into a write session, from the server's transfer port or another,
// between probes and time-outs on a clock the input moves. Checks that the decoder gives back
// exactly what it read, and that the session only ever sends well-formed packets carrying the
// file's own bytes at the right place, never claims more than the file, and ends only when the
// whole file was acknowledged.
//
// The input: a byte of settings, a byte for the file's size, then operations: 0x00-0x3f a
// datagram from the transfer port (the next byte is its length), 0x40-0x7f a datagram from
// another port, 0x80-0xbf the clock moves and the timer runs, 0xc0-0xff an ACK some blocks
// ahead of the last one acknowledged.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzInput.h"
#include "tools/zutftp/PutSession.h"

using namespace zu::tftp;
using zu::fuzz::check;
using zu::fuzz::FuzzInput;

namespace {

const Endpoint kServer(asio::ip::make_address("10.0.0.7"), 69);
const Endpoint kTid(asio::ip::make_address("10.0.0.7"), 40001);
const Endpoint kOther(asio::ip::make_address("10.0.0.7"), 40002);

// The decoder gives back what it read: encoding the packet again yields the same bytes.
void checkDecoder(std::span<const uint8_t> d) {
    const auto p = parsePacket(d);
    if (!p) return;
    Bytes again;
    switch (p->opcode) {
        case Opcode::Ack:
            again = makeAck(p->block);
            check(d.size() >= 4 && std::equal(again.begin(), again.end(), d.begin()));
            return;
        case Opcode::Data:
            again = makeData(p->block, p->payload);
            break;
        case Opcode::Oack:
            again = makeOack(p->options);
            break;
        case Opcode::Rrq:
            again = makeReadRequest(p->fileName, p->mode, p->options);
            break;
        case Opcode::Wrq:
            again = makeWriteRequest(p->fileName, p->mode, p->options);
            break;
        case Opcode::Error:
            // The text ends at its zero byte, or at the end of a datagram that lacks it.
            again = makeError(p->errorCode, p->errorText);
            check(again.size() <= d.size() + 1 &&
                  std::equal(again.begin(), again.end() - 1, d.begin()));
            return;
    }
    check(again.size() == d.size() && std::equal(again.begin(), again.end(), d.begin()));
}

class SessionCheck {
public:
    SessionCheck(const std::string& file, const PutSession& s) : m_file(file), m_session(s) {}

    void reaction(const Reaction& r) {
        for (const auto& d : r.send) datagram(d);
        for (const auto& d : r.sendFromNewPort) {
            const auto p = parsePacket(d.bytes);
            check(p && p->opcode == Opcode::Wrq && p->options.empty() && d.to == kServer);
        }
        const uint64_t acked = m_session.bytesAcknowledged();
        check(acked >= m_lastAcked && acked <= m_file.size());
        m_lastAcked = acked;
        const bool running = m_session.state() == SessionState::Running;
        check(running == m_session.deadline().has_value());
        if (m_session.state() == SessionState::Succeeded) check(acked == m_file.size());
    }

private:
    void datagram(const Datagram& d) {
        const auto p = parsePacket(d.bytes);
        check(p.has_value());
        if (p->opcode != Opcode::Data) return;
        // A block goes out only to the transfer peer, inside the window after the last block
        // acknowledged, with the file's bytes for its place.
        check(m_session.transferPeer() && d.to == *m_session.transferPeer());
        const std::size_t blockSize = m_session.blockSize();
        check(blockSize != 0 && p->payload.size() <= blockSize);
        const uint64_t ackedBlocks = m_session.bytesAcknowledged() / blockSize;
        const auto ahead = static_cast<uint16_t>(p->block - static_cast<uint16_t>(ackedBlocks));
        check(ahead >= 1 && ahead <= m_session.windowSize());
        const uint64_t offset = (ackedBlocks + ahead - 1) * blockSize;
        check(offset <= m_file.size());
        const std::size_t expected = std::min<uint64_t>(blockSize, m_file.size() - offset);
        check(p->payload.size() == expected);
        check(
            std::equal(p->payload.begin(), p->payload.end(),
                       m_file.begin() + static_cast<std::ptrdiff_t>(offset),
                       [](uint8_t sent, char kept) { return sent == static_cast<uint8_t>(kept); }));
    }

    const std::string& m_file;
    const PutSession& m_session;
    uint64_t m_lastAcked = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const uint8_t settings = in.byte();
    std::string file(static_cast<std::size_t>(in.byte()) * 13, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 + i / 251);

    auto now = Clock::time_point{} + std::chrono::hours(1);
    SessionOptions options;
    options.blockSize = 8 + (settings & 0x07) * 4;
    options.maxRetries = (settings >> 3) & 0x03;
    options.timeout = std::chrono::milliseconds(50 + (settings >> 5) * 100);
    options.now = [&now] { return now; };
    if (settings & 0x80) options.offer = OptionOffer{16, 4, file.size()};
    std::istringstream source(file);
    PutSession session(kServer, "fw.bin", source, options);
    SessionCheck verify(file, session);
    verify.reaction(session.start());

    while (in.more() && session.state() == SessionState::Running) {
        const uint8_t op = in.byte();
        switch (op >> 6) {
            case 0:
            case 1: {
                const auto d = in.bytes(in.byte());
                checkDecoder(d);
                verify.reaction(session.onDatagram(op >> 6 == 0 ? kTid : kOther, d));
                break;
            }
            case 2:
                now += std::chrono::milliseconds((op & 0x3f) * 9);
                verify.reaction(session.onTimer());
                break;
            default: {
                const std::size_t blockSize = session.blockSize() ? session.blockSize() : 512;
                const uint64_t acked = session.bytesAcknowledged() / blockSize;
                verify.reaction(
                    session.onDatagram(kTid, makeAck(static_cast<uint16_t>(acked + (op & 0x1f)))));
                break;
            }
        }
    }
    return 0;
}

// The emulator's TFTP write server fed a sequence of datagrams, on its listening port and its
// transfer port, from its client or a stranger, with its timer run on a clock the input moves.
// Checks that everything it sends is a well-formed packet, that it acknowledges only blocks it
// holds in order, that it keeps no more than its limit, that a stored image is exactly the bytes
// it counted with their CRC-32, and that its timer runs exactly while a transfer does.
//
// The input: a byte of settings (options on or off, a request to start with), then operations:
// 0x00-0x3f a datagram to the listening port, 0x40-0x7f one to the transfer port (for either,
// the next byte is its length; the top bit of the length byte sends it from a stranger),
// 0x80-0xbf the clock moves and the timer runs, 0xc0-0xff the next DATA block in order, with a
// payload as long as the next byte says.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "emulator/loader/TftpWriteServer.h"
#include "fuzz/FuzzInput.h"

using namespace zu::emu::tftp;
using zu::fuzz::check;
using zu::fuzz::FuzzInput;
namespace wire = zu::tftp;

namespace {

constexpr Endpoint kClient{0x7f000001, 40000};
constexpr Endpoint kStranger{0x7f000001, 40001};
constexpr uint64_t kLimit = 4000;

struct Observer {
    std::optional<Bytes> stored;
    uint64_t received = 0;  // bytes taken in order, as the status says after each step

    void check(const TftpWriteServer& server, const std::vector<Outgoing>& out) {
        const TransferStatus& status = server.status();
        zu::fuzz::check(status.received <= kLimit);
        zu::fuzz::check(server.transferRunning() == server.deadline().has_value());
        for (const Outgoing& o : out) {
            const auto p = wire::parsePacket(o.datagram);
            zu::fuzz::check(p.has_value());
            zu::fuzz::check(p->opcode == wire::Opcode::Ack || p->opcode == wire::Opcode::Oack ||
                            p->opcode == wire::Opcode::Error);
            if (p->opcode != wire::Opcode::Ack || o.via == Via::Listen) continue;
            // An ACK names the last block taken in order (0: none yet).
            const uint64_t whole = status.received / status.blockSize;
            const bool shortLast = status.phase == TransferStatus::Phase::Done;
            zu::fuzz::check(p->block == static_cast<uint16_t>(whole + (shortLast ? 1 : 0)));
        }
        if (stored) {
            zu::fuzz::check(status.phase == TransferStatus::Phase::Done);
            zu::fuzz::check(stored->size() == status.received);
            const auto crc =
                static_cast<uint32_t>(crc32(0, stored->data(), static_cast<uInt>(stored->size())));
            zu::fuzz::check(crc == status.crc32);
            stored.reset();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const uint8_t settingsByte = in.byte();
    Observer observer;
    ServerSettings settings;
    settings.blksize = settingsByte & 0x01;
    settings.tsize = settingsByte & 0x02;
    settings.windowsize = settingsByte & 0x04;
    settings.ackEveryOutOfOrder = settingsByte & 0x08;
    settings.maxImageBytes = kLimit;
    settings.maxBlockSize = 64;
    settings.maxWindow = 8;
    settings.resendAfter = std::chrono::milliseconds(100 + (settingsByte >> 4) * 50);
    settings.store = [&observer](Bytes image) {
        observer.stored = std::move(image);
        return std::string();
    };
    TftpWriteServer server(settings);
    auto now = Clock::time_point{} + std::chrono::hours(1);

    if (settingsByte & 0x08) {
        const Bytes request = wire::makeWriteRequest(
            "fw.bin", "octet", {{"blksize", "16"}, {"windowsize", "4"}, {"tsize", "100"}});
        observer.check(server, server.onListenDatagram(kClient, request, now));
    }
    uint64_t next = 1;  // the block the structured DATA operation sends next
    while (in.more()) {
        const uint8_t op = in.byte();
        std::vector<Outgoing> out;
        switch (op >> 6) {
            case 0:
            case 1: {
                const uint8_t length = in.byte();
                const Endpoint from = (length & 0x80) ? kStranger : kClient;
                const auto d = in.bytes(length & 0x7f);
                out = op >> 6 == 0 ? server.onListenDatagram(from, d, now)
                                   : server.onTransferDatagram(from, d, now);
                break;
            }
            case 2:
                now += std::chrono::milliseconds((op & 0x3f) * 11);
                out = server.onTimer(now);
                break;
            default: {
                if (server.status().received == 0) next = 1;
                const Bytes payload(in.byte() % 70, static_cast<uint8_t>(next));
                out = server.onTransferDatagram(
                    kClient, wire::makeData(static_cast<uint16_t>(next), payload), now);
                next = (op & 0x01) ? next : next + 1;  // odd: send the same block again
                break;
            }
        }
        observer.check(server, out);
    }
    return 0;
}

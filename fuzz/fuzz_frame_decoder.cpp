// Feeds arbitrary bytes, in arbitrary pieces, to the frame decoder and checks that what it
// returns is exactly what the stream held.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/Frame.h"
#include "protocol/FrameDecoder.h"
#include "protocol/Payloads.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace zu::proto;
    if (size == 0) return 0;
    // The first byte chooses the piece size, so the same stream is cut in many ways.
    const std::size_t piece = data[0] % 17 + 1;
    const std::span<const uint8_t> stream(data + 1, size - 1);

    FrameDecoder decoder;
    std::vector<uint8_t> reencoded;
    std::size_t fed = 0;
    bool failed = false;
    while (fed < stream.size() && !failed) {
        const std::size_t n = std::min(piece, stream.size() - fed);
        decoder.feed(stream.subspan(fed, n));
        fed += n;
        Frame frame;
        for (;;) {
            const auto result = decoder.next(frame);
            if (result == FrameDecoder::Result::Incomplete) break;
            if (result == FrameDecoder::Result::Error) {
                failed = true;
                break;
            }
            check(frame.payload.size() <= kMaxPayload);
            appendFrame(reencoded, frame.type, frame.payload);
            // The checks and parsers must take any frame without harm.
            validateFrame(frame, Direction::TerminalToHost);
            validateFrame(frame, Direction::HostToTerminal);
            if (auto hello = parseHello(frame.payload))
                check(helloPayload(*hello)[2] == frame.payload[2]);
            parseWelcome(frame.payload);
            parseRefuse(frame.payload);
            if (auto v = parseI32(frame.payload)) check(i32Payload(*v)[3] == frame.payload[3]);
            parseCursor(frame.payload);
        }
    }
    // Every frame returned re-encodes to the very bytes it came from.
    check(reencoded.size() <= stream.size());
    check(std::equal(reencoded.begin(), reencoded.end(), stream.begin()));
    if (failed) {
        // The error sits right after the last good frame: a length of 0 or above the limit.
        check(stream.size() >= reencoded.size() + 2);
        const std::size_t length =
            (std::size_t{stream[reencoded.size()]} << 8) | stream[reencoded.size() + 1];
        check(length == 0 || length > kMaxFrameLength);
    } else {
        check(decoder.pending() == stream.size() - reencoded.size());
    }
    return 0;
}

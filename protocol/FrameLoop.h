#pragma once

#include <cstdint>
#include <span>

#include "protocol/Frame.h"
#include "protocol/FrameDecoder.h"

namespace zu::proto {

// How a run of readFrames ended.
enum class FrameRun {
    Drained,     // every whole frame was handled; the rest waits for more bytes
    Stopped,     // the handler wanted no more frames
    BadFraming,  // a length of 0 or above the limit: a protocol error
};

// The reading loop of either end of a connection, without the socket: feeds the bytes that
// arrived to the decoder and hands each whole frame to onFrame, in order, while onFrame
// returns true.
template <typename OnFrame>
FrameRun readFrames(FrameDecoder& decoder, std::span<const uint8_t> bytes, OnFrame&& onFrame) {
    decoder.feed(bytes);
    Frame frame;
    for (;;) {
        switch (decoder.next(frame)) {
            case FrameDecoder::Result::Incomplete:
                return FrameRun::Drained;
            case FrameDecoder::Result::Error:
                return FrameRun::BadFraming;
            case FrameDecoder::Result::Complete:
                if (!onFrame(frame)) return FrameRun::Stopped;
                break;
        }
    }
}

}  // namespace zu::proto

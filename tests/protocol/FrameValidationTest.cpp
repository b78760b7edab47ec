// Type, direction and payload-size rules of each frame type.
#include <gtest/gtest.h>

#include "protocol/Frame.h"

namespace zu::proto {
namespace {

using D = Direction;

struct Rule {
    FrameType type;
    bool fromTerminal;
    bool fromHost;
    std::size_t minPayload;
    std::size_t maxPayload;
};

// Written out from the type table of docs/protocol.md.
const Rule kTable[] = {
    {FrameType::Hello, true, false, 6, 6},          {FrameType::Heartbeat, true, true, 0, 0},
    {FrameType::Keys, true, false, 1, 255},         {FrameType::Data, true, false, 0, 1023},
    {FrameType::Welcome, false, true, 2, 2},        {FrameType::Refuse, false, true, 1, 1},
    {FrameType::DisplayText, false, true, 0, 1023}, {FrameType::DisplayChar, false, true, 1, 1},
    {FrameType::DisplayClear, false, true, 0, 0},   {FrameType::Cursor, false, true, 8, 8},
    {FrameType::SerialOpen, false, true, 4, 4},     {FrameType::SerialClose, false, true, 4, 4},
    {FrameType::SerialData, false, true, 0, 1023},  {FrameType::Parallel, false, true, 1, 1},
    {FrameType::Actuate, false, true, 4, 4},        {FrameType::ConfigRequest, false, true, 0, 0},
    {FrameType::ConfigAnnounce, false, true, 0, 0}, {FrameType::SendData, false, true, 0, 1023},
};

TEST(FrameValidation, SizesAndDirectionsFollowTheTypeTable) {
    for (const auto& rule : kTable) {
        SCOPED_TRACE(typeName(rule.type));
        for (D dir : {D::TerminalToHost, D::HostToTerminal}) {
            const bool allowed = dir == D::TerminalToHost ? rule.fromTerminal : rule.fromHost;
            if (!allowed) {
                EXPECT_EQ(validateFrame(rule.type, rule.minPayload, dir),
                          FrameCheck::WrongDirection);
                continue;
            }
            EXPECT_EQ(validateFrame(rule.type, rule.minPayload, dir), FrameCheck::Ok);
            EXPECT_EQ(validateFrame(rule.type, rule.maxPayload, dir), FrameCheck::Ok);
            if (rule.minPayload > 0) {
                EXPECT_EQ(validateFrame(rule.type, rule.minPayload - 1, dir), FrameCheck::BadSize);
            }
            if (rule.maxPayload < kMaxPayload) {
                EXPECT_EQ(validateFrame(rule.type, rule.maxPayload + 1, dir), FrameCheck::BadSize);
            }
        }
    }
}

TEST(FrameValidation, EveryOtherTypeByteIsUnknown) {
    int known = 0;
    for (int b = 0; b < 256; ++b) {
        bool inTable = false;
        for (const auto& rule : kTable) inTable = inTable || static_cast<int>(rule.type) == b;
        EXPECT_EQ(isKnownType(static_cast<uint8_t>(b)), inTable) << b;
        if (!inTable) {
            EXPECT_EQ(validateFrame(static_cast<FrameType>(b), 0, D::TerminalToHost),
                      FrameCheck::UnknownType);
            EXPECT_EQ(validateFrame(static_cast<FrameType>(b), 0, D::HostToTerminal),
                      FrameCheck::UnknownType);
            EXPECT_STREQ(typeName(static_cast<FrameType>(b)), "?");
        } else {
            ++known;
        }
    }
    EXPECT_EQ(known, 18);
}

}  // namespace
}  // namespace zu::proto

// Keys and bytes from terminals; every command's frames as a terminal receives them.
#include <functional>

#include "LinkFixture.h"

namespace zu::test {
namespace {

std::vector<uint8_t> pattern(std::size_t n, unsigned seed) {
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = (i % 7 == 0) ? 0 : static_cast<uint8_t>(i * 31 + seed);
    return bytes;
}

std::vector<uint8_t> asBytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST_F(LinkTest, KeysArriveInOrderPerTerminalAndZeroIsSkipped) {
    open();
    TestPeer a, b;
    ASSERT_EQ(join(a, 1), 0);
    ASSERT_EQ(join(b, 2), 1);
    ASSERT_TRUE(a.sendKeys(std::string("A\0B", 3)));
    ASSERT_TRUE(a.sendKeys("789"));
    ASSERT_TRUE(b.sendKeys("z"));
    ASSERT_TRUE(waitUntil([] { return ZuGet(2) == 'z'; }));
    std::string got;
    ASSERT_TRUE(waitUntil([&] {
        if (const uint8_t key = ZuGet(1)) got.push_back(static_cast<char>(key));
        return got.size() == 5;
    }));
    EXPECT_EQ(got, "AB789");
    EXPECT_EQ(ZuGet(1), 0);
    EXPECT_EQ(ZuGet(2), 0);
    EXPECT_EQ(ZuGet(3), 0);  // no slot holds it
}

TEST_F(LinkTest, GetStrHandsOutAtMost255BytesAndLosesNothing) {
    open();
    TestPeer peer;
    ASSERT_EQ(join(peer, 4), 0);
    const auto bytes = pattern(600, 1);
    // Frames of several sizes, then a key that says everything before it has arrived.
    ASSERT_TRUE(peer.sendData(std::span(bytes).first(100)));
    ASSERT_TRUE(peer.sendData(std::span(bytes).subspan(100, 300)));
    ASSERT_TRUE(peer.sendData(std::span(bytes).subspan(400)));
    ASSERT_TRUE(peer.sendKeys("!"));
    ASSERT_TRUE(waitUntil([] { return ZuGet(4) == '!'; }));

    const std::string first = getStr(4), second = getStr(4), third = getStr(4);
    EXPECT_EQ(first.size(), 255u);
    EXPECT_EQ(second.size(), 255u);
    EXPECT_EQ(third.size(), 90u);
    EXPECT_EQ(asBytes(first + second + third), bytes);
    EXPECT_EQ(getStr(4), "");
    EXPECT_EQ(getStr(5), "");  // another terminal's bytes are its own
}

TEST_F(LinkTest, GsetDiscardsStaleBytesBeforeTheRequest) {
    open();
    TestPeer peer;
    ASSERT_EQ(join(peer, 8), 0);
    ASSERT_TRUE(peer.sendData(asBytes("stale scale weight")));
    ASSERT_TRUE(peer.sendKeys("!"));
    ASSERT_TRUE(waitUntil([] { return ZuGet(8) == '!'; }));

    EXPECT_EQ(ZuGset(8), 1);
    const auto request = peer.nextFrame();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->type, proto::FrameType::ConfigRequest);
    EXPECT_TRUE(request->payload.empty());

    const auto record = pattern(200, 9);
    ASSERT_TRUE(peer.sendData(record));
    std::string got;
    ASSERT_TRUE(waitUntil([&] {
        got += getStr(8);
        return got.size() >= record.size();
    }));
    EXPECT_EQ(asBytes(got), record);
}

struct CommandCase {
    const char* name;
    std::function<uint8_t(int32_t)> call;
    std::vector<uint8_t> bytes;
};

std::vector<CommandCase> commandCases() {
    static const uint8_t cr = 0x0D;
    static const uint8_t record[] = {0x01, 0x02};
    static const uint8_t withZero[] = {0x00, 0x05};
    return {
        {"ZuExibirCaracter",
         [](int32_t T) { return ZuExibirCaracter(static_cast<uint8_t>(T), 0xE7); },
         {0x00, 0x02, 0xA1, 0xE7}},
        {"ZuExibirTexto",
         [](int32_t T) { return ZuExibirTexto(T, "Ol\xE1"); },
         {0x00, 0x04, 0xA0, 0x4F, 0x6C, 0xE1}},
        {"ZuExibirTexto null",
         [](int32_t T) { return ZuExibirTexto(T, nullptr); },
         {0x00, 0x01, 0xA0}},
        {"ZuExibirTexto empty", [](int32_t T) { return ZuExibirTexto(T, ""); }, {0x00, 0x01, 0xA0}},
        {"ZuApagarTela", [](int32_t T) { return ZuApagarTela(T); }, {0x00, 0x01, 0xA2}},
        {"ZuPosicao",
         [](int32_t T) { return ZuPosicao(T, 7, 39); },
         {0x00, 0x09, 0xA3, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x27}},
        {"ZuAbreSerial",
         [](int32_t T) { return ZuAbreSerial(T, 0); },
         {0x00, 0x05, 0xA4, 0x00, 0x00, 0x00, 0x00}},
        {"ZuFechaSerial",
         [](int32_t T) { return ZuFechaSerial(T, -2); },
         {0x00, 0x05, 0xA5, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"ZuSerial CR", [](int32_t T) { return ZuSerial(T, &cr, 1); }, {0x00, 0x02, 0xA6, 0x0D}},
        {"ZuSerial nothing", [](int32_t T) { return ZuSerial(T, nullptr, 0); }, {0x00, 0x01, 0xA6}},
        {"ZuPrint", [](int32_t T) { return ZuPrint(T, 'A'); }, {0x00, 0x02, 0xA7, 0x41}},
        {"ZuAciona 51",
         [](int32_t T) { return ZuAciona(T, 51); },
         {0x00, 0x05, 0xA8, 0x00, 0x00, 0x00, 0x33}},
        {"ZuAciona 48",
         [](int32_t T) { return ZuAciona(T, 48); },
         {0x00, 0x05, 0xA8, 0x00, 0x00, 0x00, 0x30}},
        {"ZuGset", [](int32_t T) { return ZuGset(T); }, {0x00, 0x01, 0xB0}},
        {"ZuSset", [](int32_t T) { return ZuSset(T); }, {0x00, 0x01, 0xB1}},
        {"ZuSend", [](int32_t T) { return ZuSend(T, record, 2); }, {0x00, 0x03, 0xB2, 0x01, 0x02}},
        {"ZuSend zero byte",
         [](int32_t T) { return ZuSend(T, withZero, 2); },
         {0x00, 0x03, 0xB2, 0x00, 0x05}},
        {"ZuSend nothing", [](int32_t T) { return ZuSend(T, nullptr, 0); }, {0x00, 0x01, 0xB2}},
    };
}

TEST_F(LinkTest, EveryCommandSendsItsFrame) {
    open();
    TestPeer other, peer;
    ASSERT_EQ(join(other, 1), 0);
    ASSERT_EQ(join(peer, 200), 1);
    for (const auto& c : commandCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(200), 1);
        EXPECT_EQ(peer.readBytes(c.bytes.size()), c.bytes);
    }
    // Nothing went to the other terminal.
    EXPECT_EQ(ZuApagarTela(1), 1);
    EXPECT_EQ(other.readBytes(3), (std::vector<uint8_t>{0x00, 0x01, 0xA2}));
}

TEST_F(LinkTest, CommandsForNobodySendNothing) {
    open();
    TestPeer peer;
    ASSERT_EQ(join(peer, 7), 0);
    // 263 and -249 have 7 as their low byte: they must still reach nobody.
    for (int32_t T : {-1, 256, 263, -249, 8, INT32_MIN, INT32_MAX}) {
        for (const auto& c : commandCases()) {
            if (std::string(c.name) == "ZuExibirCaracter")
                continue;  // takes the terminal as one byte
            EXPECT_EQ(c.call(T), 0) << c.name << " " << T;
        }
    }
    const uint8_t byte = 1;
    EXPECT_EQ(ZuSerial(7, &byte, -1), 0);
    EXPECT_EQ(ZuSerial(7, nullptr, 3), 0);
    EXPECT_EQ(ZuSend(7, nullptr, 3), 0);
    // The next bytes the terminal sees are the marker: nothing else came before it.
    EXPECT_EQ(ZuPrint(7, 'M'), 1);
    EXPECT_EQ(peer.readBytes(4), (std::vector<uint8_t>{0x00, 0x02, 0xA7, 'M'}));
}

TEST_F(LinkTest, LongPayloadsGoAsSeveralFramesInOrder) {
    open();
    TestPeer peer;
    ASSERT_EQ(join(peer, 3), 0);
    const auto bytes = pattern(2500, 3);
    std::string text(1500, 'x');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);

    struct Case {
        const char* name;
        std::function<uint8_t()> call;
        proto::FrameType type;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"ZuSerial", [&] { return ZuSerial(3, bytes.data(), 2500); }, proto::FrameType::SerialData,
         bytes},
        {"ZuSend", [&] { return ZuSend(3, bytes.data(), 2500); }, proto::FrameType::SendData,
         bytes},
        {"ZuExibirTexto", [&] { return ZuExibirTexto(3, text.c_str()); },
         proto::FrameType::DisplayText, asBytes(text)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.call(), 1);
        std::vector<uint8_t> joined;
        while (joined.size() < c.expected.size()) {
            const auto frame = peer.nextFrame();
            ASSERT_TRUE(frame);
            ASSERT_EQ(frame->type, c.type);
            ASSERT_LE(frame->payload.size(), proto::kMaxPayload);
            joined.insert(joined.end(), frame->payload.begin(), frame->payload.end());
        }
        EXPECT_EQ(joined, c.expected);
    }
}

TEST_F(LinkTest, ConfigurationWriteAloneKeepsTheConnection) {
    open();
    TestPeer peer, mute;
    ASSERT_EQ(join(peer, 4), 0);
    ASSERT_TRUE(mute.connect(m_port));  // no hello yet: holds no slot
    const auto record = pattern(183, 4);
    EXPECT_EQ(ZuSset(4), 1);
    EXPECT_EQ(ZuSend(4, record.data(), static_cast<int32_t>(record.size())), 1);
    const auto announce = peer.nextFrame();
    ASSERT_TRUE(announce);
    EXPECT_EQ(announce->type, proto::FrameType::ConfigAnnounce);
    const auto data = peer.nextFrame();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->payload, record);
    // Only ZuApagainfo closes after a write: the terminal still holds its slot and link.
    EXPECT_TRUE(stillWorks(peer, 4));
    EXPECT_EQ(idInfo(0), "4");
    EXPECT_EQ(atvInfo(), "1");  // the connection without a slot is not counted
}

TEST_F(LinkTest, ApagainfoFreesTheSlotAtOnceAndClosesAfterTheQueuedFrames) {
    open();
    TestPeer other, peer;
    ASSERT_EQ(join(other, 1), 0);
    ASSERT_EQ(join(peer, 6), 1);
    const auto record = pattern(200, 6);
    EXPECT_EQ(ZuSset(6), 1);
    EXPECT_EQ(ZuSend(6, record.data(), static_cast<int32_t>(record.size())), 1);
    EXPECT_EQ(ZuApagainfo(6), 1);
    // Forgotten at once.
    EXPECT_EQ(idInfo(1), "");
    EXPECT_EQ(ipInfo(1), "");
    EXPECT_EQ(atvInfo(), "1");
    EXPECT_EQ(ZuApagainfo(6), 0);
    EXPECT_EQ(ZuApagarTela(6), 0);

    // The queued frames still reach the terminal, then the host closes.
    const auto announce = peer.nextFrame();
    ASSERT_TRUE(announce);
    EXPECT_EQ(announce->type, proto::FrameType::ConfigAnnounce);
    const auto data = peer.nextFrame();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->type, proto::FrameType::SendData);
    EXPECT_EQ(data->payload, record);
    EXPECT_TRUE(peer.waitClosed());

    // The terminal applies the record and comes back into the lowest free slot.
    TestPeer back;
    EXPECT_EQ(join(back, 6), 1);
    EXPECT_TRUE(stillWorks(other, 1));
}

}  // namespace
}  // namespace zu::test

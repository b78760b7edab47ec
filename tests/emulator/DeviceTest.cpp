/*
 * Feeds protocol frames straight into an emulated terminal, with no network, and checks its state
 * and the bytes it answers with. Helpers build the incoming frames and decode the reply buffer
 * back into frames, so answers are compared by type and payload. The fixture keeps one device and
 * one reply buffer for the length of a test, so the order of the sends matters: an announce must
 * come before a configuration write, and the buffer is cleared before answers are counted again.
 * Other tests cover the configuration record, the range checks on the options and the splitting of
 * keys into frames.
 */
#include <gtest/gtest.h>

#include "emulator/ConfigRecord.h"
#include "emulator/TerminalDevice.h"
#include "protocol/FrameDecoder.h"
#include "protocol/Payloads.h"

namespace zu::emu {
namespace {

using proto::FrameType;

// The payload length comes from the view, so a payload with a zero byte inside needs a view built
// with an explicit size; a plain literal would end at that byte.
proto::Frame frame(FrameType type, std::string_view payload = {}) {
    return {type, std::vector<uint8_t>(payload.begin(), payload.end())};
}

proto::Frame i32Frame(FrameType type, int32_t value) {
    const auto p = proto::i32Payload(value);
    return {type, std::vector<uint8_t>(p.begin(), p.end())};
}

// Decodes the frames a device replied with.
std::vector<proto::Frame> decode(const std::vector<uint8_t>& bytes) {
    proto::FrameDecoder decoder;
    decoder.feed(bytes);
    std::vector<proto::Frame> frames;
    proto::Frame f;
    while (decoder.next(f) == proto::FrameDecoder::Result::Complete) frames.push_back(f);
    // Bytes left over would mean that the reply stopped in the middle of a frame, which the loop
    // above would otherwise pass over in silence.
    EXPECT_EQ(decoder.pending(), 0u);
    return frames;
}

std::string text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A fresh fixture is built for each test, so the device starts from default options every time.
class DeviceTest : public ::testing::Test {
protected:
    TerminalDevice::Outcome send(const proto::Frame& f) { return device.handle(f, reply); }

    TerminalOptions options;
    // Must stay below options: members are initialized in the order they are declared, and the
    // device is built from them.
    TerminalDevice device{options};
    std::vector<uint8_t> reply;
};

// --- Display frames ----------------------------------------------------------------------

TEST_F(DeviceTest, DisplayFramesDriveTheScreen) {
    send(frame(FrameType::DisplayText, "Ol\xE1"));
    send(frame(FrameType::DisplayChar, "!"));
    // Text and single characters share one cursor: three bytes, then the exclamation mark, then 12
    // blanks to fill the 16 columns.
    EXPECT_EQ(device.screen().lines()[0], "Ol\xE1!            ");
    const auto cursor = proto::cursorPayload(1, 3);
    // Line and column count from zero, so (1, 3) leaves three blanks before the x on the second
    // line.
    send({FrameType::Cursor, {cursor.begin(), cursor.end()}});
    send(frame(FrameType::DisplayText, "x"));
    EXPECT_EQ(device.screen().lines()[1], "   x            ");
    send(frame(FrameType::DisplayClear));
    EXPECT_EQ(device.screen().lines()[0], std::string(16, ' '));
    EXPECT_EQ(device.screen().cursorLine(), 0);
    EXPECT_TRUE(reply.empty());
}

// --- Actuation and serial port ------------------------------------------------------------

TEST_F(DeviceTest, ActuationFollowsCodes51And48Only) {
    struct Step {
        int32_t code;
        bool on;
    };
    // Only 51 switches on and only 48 switches off; other codes keep the current state, whichever
    // it is. '3' + 256 is 307, whose low byte is 51, so sending it while the output is off shows
    // that the whole number is compared and not just one byte.
    const Step steps[] = {{51, true},  {0, true},          {49, true}, {-51, true}, {48, false},
                          {48, false}, {'3' + 256, false}, {51, true}, {52, true},  {48, false}};
    for (const auto& s : steps) {
        send(i32Frame(FrameType::Actuate, s.code));
        EXPECT_EQ(device.actuationOn(), s.on) << "after code " << s.code;
    }
}

TEST_F(DeviceTest, SerialOpenCloseIsTrackedAndDataIsLoggedEitherWay) {
    EXPECT_FALSE(device.serialOpen());
    send(frame(FrameType::SerialData, "\r"));  // sent without opening: still leaves the port
    send(i32Frame(FrameType::SerialOpen, 0));
    EXPECT_TRUE(device.serialOpen());
    // The explicit length 3 keeps the zero byte and the B after it in the payload.
    send(frame(FrameType::SerialData, std::string_view("A\0B", 3)));
    send(i32Frame(FrameType::SerialClose, 0));
    EXPECT_FALSE(device.serialOpen());
    // Closing a port that is already closed changes nothing.
    send(i32Frame(FrameType::SerialClose, 0));
    EXPECT_FALSE(device.serialOpen());
    send(frame(FrameType::SerialData, "\n"));
    // All five bytes are here in order, including those sent before the open and after the close.
    EXPECT_EQ(device.serialLog().bytes(), std::string("\rA\0B\n", 5));
    send(frame(FrameType::Parallel, "P"));
    send(frame(FrameType::Parallel, "\xE7"));
    EXPECT_EQ(device.parallelLog().bytes(), "P\xE7");
    EXPECT_TRUE(reply.empty());
}

// --- Scale -------------------------------------------------------------------------------

TEST_F(DeviceTest, ScaleAnswersEachQueryByteWithTheWeightLine) {
    // Byte 0x05 is the query; the answer is a Data frame that holds the whole weight line with its
    // line ending.
    send(frame(FrameType::SerialData, "\x05"));
    auto frames = decode(reply);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, FrameType::Data);
    EXPECT_EQ(text(frames[0].payload), "  1.234kg\r\n");
    EXPECT_EQ(device.scaleQueries(), 1);

    reply.clear();
    device.setWeight("  0.500kg\r\n");
    // Each query byte gets its own frame and the x and y are ignored, so the counter goes from 1
    // to 3.
    send(frame(FrameType::SerialData, "x\x05y\x05"));  // two queries in one frame
    frames = decode(reply);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(text(frames[1].payload), "  0.500kg\r\n");
    EXPECT_EQ(device.scaleQueries(), 3);

    reply.clear();
    send(frame(FrameType::SerialData, "no query"));
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(device.scaleQueries(), 3);
}

// --- Configuration record ----------------------------------------------------------------

struct DefaultRecordCase {
    Display display;
    Keyboard keyboard;
    uint16_t port;
};

class DefaultRecord : public ::testing::TestWithParam<DefaultRecordCase> {};

TEST_P(DefaultRecord, FollowsTheOptionsAndTheLayout) {
    TerminalOptions o;
    o.display = GetParam().display;
    o.keyboard = GetParam().keyboard;
    o.port = GetParam().port;
    o.number = 42;
    o.host = "10.1.2.3";
    const std::string r = record::makeDefault(o);
    ASSERT_EQ(r.size(), 183u);
    // Positions count from 1, while substr and operator[] count from 0: position 1 is r[0], and
    // the name at index 47 starts at position 48.
    auto at = [&](int position) { return record::byteAt(r, position); };
    EXPECT_EQ(at(1), static_cast<uint8_t>(o.keyboard));
    EXPECT_EQ(at(2), static_cast<uint8_t>(o.display));
    EXPECT_EQ(at(6), 8);
    EXPECT_EQ(at(7), 27);
    // The port is stored low byte first: 1001 is 233 + 256 * 3.
    EXPECT_EQ(at(24) + 256 * at(25), o.port);
    EXPECT_EQ(at(31), 42);  // last MAC byte carries the terminal number
    EXPECT_EQ(at(35), 42);  // so does the terminal's address
    EXPECT_EQ(at(36), 10);
    EXPECT_EQ(at(39), 3);
    EXPECT_EQ(r.substr(47, 32), std::string("ZUEMU") + std::string(27, '\0'));
    // No built-in secret: the three keys and the password number are empty.
    EXPECT_EQ(r.substr(79, 100), std::string(100, '\0'));
    EXPECT_EQ(at(22) + at(23), 0);
    EXPECT_EQ(record::displayOf(r), o.display);
    EXPECT_EQ(record::keyboardOf(r), o.keyboard);
}

// The ports cover a value that needs only the low byte, one that needs both, and the largest
// possible.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DefaultRecord,
    ::testing::Values(DefaultRecordCase{Display::D16x2, Keyboard::Keys16, 1001},
                      DefaultRecordCase{Display::D40x2, Keyboard::Qwerty, 1},
                      DefaultRecordCase{Display::D20x4, Keyboard::Ps2, 65535}));

TEST(DefaultRecord, PortBytesMatchTheLayoutExample) {
    const std::string r = record::makeDefault(TerminalOptions{});
    EXPECT_EQ(record::byteAt(r, 24), 233);
    EXPECT_EQ(record::byteAt(r, 25), 3);
}

TEST_F(DeviceTest, ConfigRequestIsAnsweredWithTheRecord) {
    send(frame(FrameType::ConfigRequest));
    const auto frames = decode(reply);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, FrameType::Data);
    EXPECT_EQ(text(frames[0].payload), record::makeDefault(options));
}

TEST(DeviceConfig, AGivenRecordIsSentAsGiven) {
    TerminalOptions o;
    // 255 bytes is the longest record accepted. The marks at both ends show that nothing is cut
    // off, and the zeros between them that the length does not stop at a zero byte.
    o.config = std::string(255, '\0');
    o.config[0] = 3;
    o.config[254] = '\xFF';
    TerminalDevice device(o);
    EXPECT_EQ(device.configRecord(), o.config);
    std::vector<uint8_t> reply;
    device.handle(frame(FrameType::ConfigRequest), reply);
    // Using at() makes a missing reply throw and fail the test, where operator[] would read past
    // the end.
    EXPECT_EQ(text(decode(reply).at(0).payload), o.config);
}

TEST_F(DeviceTest, AnnouncedWriteIsAppliedAndAsksForAReboot) {
    std::string written = record::makeDefault(options);
    written[0] = 3;                      // QWERTY
    written[1] = 2;                      // 20x4
    written += std::string(10, '\x7F');  // 193 bytes
    // Leaves the port open, the output on and text on the screen, so that the resets checked below
    // are real changes.
    send(i32Frame(FrameType::SerialOpen, 0));
    send(i32Frame(FrameType::Actuate, 51));
    send(frame(FrameType::DisplayText, "before"));

    EXPECT_EQ(send(frame(FrameType::ConfigAnnounce)), TerminalDevice::Outcome::Handled);
    // A frame of another type between the announce and the data does not cancel the announce.
    EXPECT_EQ(send(frame(FrameType::Heartbeat)), TerminalDevice::Outcome::Handled);
    // This outcome differs from Handled so that the caller can tell that the terminal has to
    // restart with the new settings.
    EXPECT_EQ(send(frame(FrameType::SendData, written)), TerminalDevice::Outcome::ConfigWritten);
    EXPECT_EQ(device.configRecord(), written);
    EXPECT_EQ(device.lastConfigWrite(), written);
    EXPECT_EQ(device.configWrites(), 1);
    EXPECT_EQ(device.keyboard(), Keyboard::Qwerty);
    EXPECT_EQ(device.display(), Display::D20x4);
    // The screen is rebuilt in the new size, four lines of 20 blanks, so the earlier text is gone.
    EXPECT_EQ(device.screen().lines(), std::vector<std::string>(4, std::string(20, ' ')));
    EXPECT_FALSE(device.serialOpen());
    EXPECT_FALSE(device.actuationOn());
    EXPECT_TRUE(reply.empty());
}

TEST_F(DeviceTest, WritesThatAreNotRecordsAreNotApplied) {
    const std::string original = device.configRecord();
    struct Case {
        const char* what;
        bool announce;
        size_t size;
    };
    // An applicable write needs an announce and a size from 182 to 255 bytes. The case without an
    // announce comes first, so no earlier announce can still be pending when it is sent.
    const Case cases[] = {{"no announce", false, 183},
                          {"too short", true, 181},
                          {"too long", true, 256},
                          {"empty", true, 0}};
    for (const auto& c : cases) {
        if (c.announce) send(frame(FrameType::ConfigAnnounce));
        EXPECT_EQ(send(frame(FrameType::SendData, std::string(c.size, '\x01'))),
                  TerminalDevice::Outcome::Handled)
            << c.what;
        EXPECT_EQ(device.configRecord(), original) << c.what;
    }
    EXPECT_EQ(device.configWrites(), 0);
    // Four writes but three rejections: data sent without an announce is not counted as a
    // configuration write at all.
    EXPECT_EQ(device.rejectedConfigWrites(), 3);

    // An announce does not outlive its connection.
    send(frame(FrameType::ConfigAnnounce));
    device.connectionStarted();
    // The size is valid here, so only the dropped announce can keep the record from being applied.
    EXPECT_EQ(send(frame(FrameType::SendData, std::string(183, '\x01'))),
              TerminalDevice::Outcome::Handled);
    EXPECT_EQ(device.configRecord(), original);
}

TEST(DeviceConfig, RecordKindsPastTheLastSelectTheLast) {
    // 182 bytes is the shortest valid record. Keyboard 9 and display 7 lie beyond the known kinds
    // and are clamped to the last one instead of being refused.
    std::string r(182, '\0');
    r[0] = 9;
    r[1] = 7;
    EXPECT_EQ(record::keyboardOf(r), Keyboard::Ps2);
    EXPECT_EQ(record::displayOf(r), Display::D20x4);
}

TEST(TerminalOptionsValidation, RejectsValuesOutOfRange) {
    // Starts from valid defaults and changes one field, so a throw can only come from that field.
    auto bad = [](auto change) {
        TerminalOptions o;
        change(o);
        return o;
    };
    const TerminalOptions cases[] = {
        bad([](TerminalOptions& o) { o.number = 256; }),
        bad([](TerminalOptions& o) { o.number = -1; }),
        bad([](TerminalOptions& o) { o.config = std::string(181, 'x'); }),
        bad([](TerminalOptions& o) { o.config = std::string(256, 'x'); }),
        bad([](TerminalOptions& o) { o.heartbeatMs = 0; }),
        bad([](TerminalOptions& o) { o.display = static_cast<Display>(3); }),
    };
    for (const auto& o : cases) EXPECT_THROW(validate(o), std::invalid_argument);
    TerminalOptions ok;
    ok.config = std::string(182, 'x');
    EXPECT_NO_THROW(validate(ok));
}

// --- Keys ---------------------------------------------------------------------------------

TEST(DeviceKeys, KeysGoInFramesOfAtMost255) {
    std::vector<uint8_t> out;
    TerminalDevice::appendKeys(out, "789");
    // The 4 in the header counts the type byte 0x10 and the three keys after it.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x04, 0x10, 0x37, 0x38, 0x39}));
    out.clear();
    // 600 keys split as 255 + 255 + 90. The z at the very end shows that the last frame holds the
    // tail and that no key was lost.
    std::string many(600, 'k');
    many[599] = 'z';
    TerminalDevice::appendKeys(out, many);
    const auto frames = decode(out);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].payload.size(), 255u);
    EXPECT_EQ(frames[2].payload.size(), 90u);
    EXPECT_EQ(frames[2].payload.back(), 'z');
}

}  // namespace
}  // namespace zu::emu

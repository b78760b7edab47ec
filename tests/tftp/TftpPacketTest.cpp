// The TFTP packet codec: byte-exact vectors both ways, and datagrams that must not parse.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tftp/TftpPacket.h"

namespace zu::tftp {
namespace {

Bytes wire(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

using namespace std::string_literals;

// Each encoder against the bytes the RFCs lay down, and the parse of those bytes.
TEST(TftpPacket, EncodesAndParsesEveryPacketKind) {
    const Options offer{{"blksize", "1428"}, {"tsize", "200000"}, {"windowsize", "32"}};
    struct Case {
        const char* what;
        Bytes encoded;
        std::string expected;
        Packet parsed;
    };
    const Case cases[] = {
        {"plain WRQ",
         makeWriteRequest("fw image.bin"),
         "\0\2fw image.bin\0octet\0"s,
         {.opcode = Opcode::Wrq, .fileName = "fw image.bin", .mode = "octet"}},
        {"WRQ with options",
         makeWriteRequest("a", "octet", offer),
         "\0\2a\0octet\0blksize\0"
         "1428\0tsize\0"
         "200000\0windowsize\0"
         "32\0"s,
         {.opcode = Opcode::Wrq, .fileName = "a", .mode = "octet", .options = offer}},
        {"RRQ netascii",
         makeReadRequest("x.txt", "netascii"),
         "\0\1x.txt\0netascii\0"s,
         {.opcode = Opcode::Rrq, .fileName = "x.txt", .mode = "netascii"}},
        {"RRQ with an empty option value",
         makeReadRequest("x", "octet", {{"tsize", ""}}),
         "\0\1x\0octet\0tsize\0\0"s,
         {.opcode = Opcode::Rrq, .fileName = "x", .mode = "octet", .options = {{"tsize", ""}}}},
        {"DATA",
         makeData(0x1234, wire("ab")),
         "\0\3\x12\x34"
         "ab"s,
         {.opcode = Opcode::Data, .block = 0x1234}},
        {"empty DATA",
         makeData(65535, {}),
         "\0\3\xFF\xFF"s,
         {.opcode = Opcode::Data, .block = 65535}},
        {"ACK", makeAck(258), "\0\4\1\2"s, {.opcode = Opcode::Ack, .block = 258}},
        {"ERROR",
         makeError(kOptionRefused, "Option refused"),
         "\0\5\0\x08Option refused\0"s,
         {.opcode = Opcode::Error, .errorCode = 8, .errorText = "Option refused"}},
        {"ERROR cut at a zero byte",
         makeError(1, "abc\0def"s),
         "\0\5\0\1abc\0"s,
         {.opcode = Opcode::Error, .errorCode = 1, .errorText = "abc"}},
        {"OACK",
         makeOack({{"blksize", "1428"}, {"tsize", "7"}}),
         "\0\6blksize\0"
         "1428\0tsize\0"
         "7\0"s,
         {.opcode = Opcode::Oack, .options = {{"blksize", "1428"}, {"tsize", "7"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(c.encoded), c.expected);
        const auto p = parsePacket(c.encoded);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->opcode, c.parsed.opcode);
        EXPECT_EQ(p->block, c.parsed.block);
        EXPECT_EQ(p->errorCode, c.parsed.errorCode);
        EXPECT_EQ(p->errorText, c.parsed.errorText);
        EXPECT_EQ(p->fileName, c.parsed.fileName);
        EXPECT_EQ(p->mode, c.parsed.mode);
        EXPECT_EQ(p->options, c.parsed.options);
    }
}

TEST(TftpPacket, DataPayloadIsTheRestOfTheDatagram) {
    const Bytes d = makeData(7, wire("\0\1payload\0"s));
    const auto p = parsePacket(d);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(std::string(p->payload.begin(), p->payload.end()), "\0\1payload\0"s);
    EXPECT_EQ(p->payload.data(), d.data() + 4);  // no copy: it points into the datagram
}

TEST(TftpPacket, ToleratesWhatRealPeersSend) {
    struct Case {
        const char* what;
        std::string datagram;
        std::string errorText;
    };
    const Case cases[] = {
        {"ERROR without its final zero", "\0\5\0\2denied"s, "denied"},
        {"ERROR with no text at all", "\0\5\0\2"s, ""},
        {"ERROR with bytes after the zero", "\0\5\0\2no\0junk"s, "no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = parsePacket(wire(c.datagram));
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->opcode, Opcode::Error);
        EXPECT_EQ(p->errorCode, 2);
        EXPECT_EQ(p->errorText, c.errorText);
    }
    // Mode and option names keep the case they were sent in; lookups ignore it.
    const auto req =
        parsePacket(wire("\0\2f\0OcTeT\0BLKSIZE\0"
                         "1024\0WindowSize\0"
                         "4\0"s));
    ASSERT_TRUE(req.has_value());
    EXPECT_EQ(req->mode, "OcTeT");
    EXPECT_TRUE(equalsIgnoreCase(req->mode, "octet"));
    EXPECT_EQ(findOption(req->options, kOptBlockSize), "1024");
    EXPECT_EQ(findOption(req->options, kOptWindowSize), "4");
    EXPECT_FALSE(findOption(req->options, kOptTransferSize));
}

TEST(TftpPacket, RejectsMalformedDatagrams) {
    const std::string cases[] = {
        ""s,
        "\0"s,
        "\0\3"s,                        // DATA without a block number
        "\0\3\1"s,                      // half a block number
        "\0\4\0"s,                      // ACK too short
        "\0\5\0"s,                      // ERROR without its full code
        "\0\7\0\1"s,                    // unknown opcode
        "\0\0\0\1"s,                    // opcode 0
        "\1\4\0\1"s,                    // opcode 260
        "\0\2"s,                        // WRQ with nothing
        "\0\2name"s,                    // file name without its zero
        "\0\2name\0"s,                  // no mode
        "\0\2name\0octet"s,             // mode without its zero
        "\0\2\0octet\0"s,               // empty file name
        "\0\1name\0\0"s,                // empty mode
        "\0\2name\0octet\0blksize"s,    // option name without its zero
        "\0\2name\0octet\0blksize\0"s,  // option without a value
        "\0\2name\0octet\0blksize\0"
        "512"s,  // value without its zero
        "\0\2name\0octet\0\0"
        "512\0"s,  // empty option name
        "\0\2n\0octet\0tsize\0"
        "1\0TSIZE\0"
        "2\0"s,            // the same option twice
        "\0\6"s,           // OACK without options
        "\0\6blksize\0"s,  // OACK option without a value
        "\0\6\0"
        "1428\0"s,  // OACK with an empty name
        "\0\6blksize\0"
        "8\0blksize\0"
        "9\0"s,  // OACK naming an option twice
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        EXPECT_FALSE(parsePacket(wire(c)).has_value());
    }
}

TEST(TftpPacket, RefusesToEncodeTextsWithAZeroByte) {
    EXPECT_THROW(makeWriteRequest("a\0b"s), std::invalid_argument);
    EXPECT_THROW(makeReadRequest("a", "oct\0et"s), std::invalid_argument);
    EXPECT_THROW(makeWriteRequest("a", "octet", {{"blk\0size"s, "8"}}), std::invalid_argument);
    EXPECT_THROW(makeOack({{"blksize",
                            "8\0"
                            "9"s}}),
                 std::invalid_argument);
}

TEST(TftpPacket, OptionNumbersAreDecimalDigitsWithoutOverflow) {
    struct Case {
        std::string text;
        std::optional<uint64_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"512", 512},
        {"0065464", 65464},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+8", std::nullopt},
        {" 8", std::nullopt},
        {"8 ", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseOptionNumber(c.text), c.value);
    }
}

TEST(TftpPacket, NamesCompareWithoutCaseOnly) {
    EXPECT_TRUE(equalsIgnoreCase("blksize", "BlkSize"));
    EXPECT_TRUE(equalsIgnoreCase("", ""));
    EXPECT_FALSE(equalsIgnoreCase("blksize", "blksiz"));
    EXPECT_FALSE(equalsIgnoreCase("blksize", "blksize "));
    EXPECT_FALSE(equalsIgnoreCase("tsize", "tsizf"));
    // '@' and '`' sit next to the letters: not the same as any letter.
    EXPECT_FALSE(equalsIgnoreCase("@", "`"));
}

}  // namespace
}  // namespace zu::tftp

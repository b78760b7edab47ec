/*
 * Builds TFTP packets as byte vectors and parses received datagrams into a Packet. The encoders
 * share putU16 and putText, so numbers go out high byte first and texts end with a zero byte.
 * parsePacket picks the layout by opcode; in a request one TextReader carries its position from
 * the file name and mode on to the options. Nothing is kept between calls, but a DATA payload is a
 * view, so the datagram must outlive the Packet's use.
 */
#include "tftp/TftpPacket.h"

#include <algorithm>
#include <stdexcept>

namespace zu::tftp {

namespace {

void putU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

// No bounds check: the caller makes sure that at + 1 lies inside b. Bytes 01 02 give 1 * 256 + 2 =
// 258.
uint16_t getU16(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

// A zero byte inside a text would make the receiver take its remainder for the next text, so it is
// refused before anything is appended.
void putText(Bytes& out, std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        throw std::invalid_argument("TFTP text with a zero byte");
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void putOptions(Bytes& out, const Options& options) {
    for (const auto& o : options) {
        putText(out, o.name);
        putText(out, o.value);
    }
}

Bytes makeRequest(Opcode op, std::string_view fileName, std::string_view mode,
                  const Options& options) {
    Bytes out;
    // The 4 is the opcode's two bytes and the two closing zeros; options are not counted and may
    // make the vector grow.
    out.reserve(4 + fileName.size() + mode.size());
    putU16(out, static_cast<uint16_t>(op));
    putText(out, fileName);
    putText(out, mode);
    putOptions(out, options);
    return out;
}

// Reads zero-terminated texts one after the other; a text that runs to the end without its
// zero byte is malformed.
class TextReader {
public:
    explicit TextReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_at == m_bytes.size(); }

    std::optional<std::string> next() {
        const auto begin = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at);
        const auto zero = std::find(begin, m_bytes.end(), uint8_t{0});
        // At the end of the bytes find returns end too, so a missing text and an unterminated one
        // both give nothing and leave m_at where it was. An empty text with its zero gives an
        // empty string.
        if (zero == m_bytes.end()) return std::nullopt;
        // Steps over the zero: for the bytes 'a' 'b' 0 'c' 0, m_at goes from 0 to 3 to 5, and
        // atEnd then holds.
        m_at = static_cast<std::size_t>(zero - m_bytes.begin()) + 1;
        return std::string(begin, zero);
    }

private:
    std::span<const uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// No options at all is a success, and an empty value is accepted. On failure the pairs read so far
// stay in options, so the caller must drop them.
bool readOptions(TextReader& in, Options& options) {
    while (!in.atEnd()) {
        auto name = in.next();
        if (!name || name->empty()) return false;
        auto value = in.next();
        if (!value) return false;
        if (findOption(options, *name)) return false;
        options.push_back({std::move(*name), std::move(*value)});
    }
    return true;
}

}  // namespace

Bytes makeReadRequest(std::string_view fileName, std::string_view mode, const Options& options) {
    return makeRequest(Opcode::Rrq, fileName, mode, options);
}

Bytes makeWriteRequest(std::string_view fileName, std::string_view mode, const Options& options) {
    return makeRequest(Opcode::Wrq, fileName, mode, options);
}

// The size is not checked against a block size. An empty payload gives the bare 4-byte header, the
// final block when a file's length is an exact multiple of the block size.
Bytes makeData(uint16_t block, std::span<const uint8_t> payload) {
    Bytes out;
    out.reserve(kDataHeaderSize + payload.size());
    putU16(out, static_cast<uint16_t>(Opcode::Data));
    putU16(out, block);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes makeAck(uint16_t block) {
    Bytes out;
    putU16(out, static_cast<uint16_t>(Opcode::Ack));
    putU16(out, block);
    return out;
}

Bytes makeError(uint16_t code, std::string_view text) {
    Bytes out;
    putU16(out, static_cast<uint16_t>(Opcode::Error));
    putU16(out, code);
    // Without a zero byte find gives npos and substr keeps the whole text. Either way putText gets
    // nothing it would refuse.
    putText(out, text.substr(0, text.find('\0')));
    return out;
}

Bytes makeOack(const Options& options) {
    Bytes out;
    putU16(out, static_cast<uint16_t>(Opcode::Oack));
    putOptions(out, options);
    return out;
}

std::optional<Packet> parsePacket(std::span<const uint8_t> datagram) {
    if (datagram.size() < 2) return std::nullopt;
    Packet p;
    const uint16_t op = getU16(datagram, 0);
    const auto rest = datagram.subspan(2);
    switch (op) {
        case static_cast<uint16_t>(Opcode::Data):
        case static_cast<uint16_t>(Opcode::Ack):
            // rest begins after the opcode, so this asks for 4 bytes in all, which getU16 at 2 and
            // subspan(4) rely on. Extra bytes after an ACK's block number are ignored.
            if (rest.size() < 2) return std::nullopt;
            p.opcode = static_cast<Opcode>(op);
            p.block = getU16(datagram, 2);
            if (p.opcode == Opcode::Data) p.payload = datagram.subspan(4);
            return p;
        case static_cast<uint16_t>(Opcode::Error): {
            if (rest.size() < 2) return std::nullopt;
            p.opcode = Opcode::Error;
            p.errorCode = getU16(datagram, 2);
            // Some servers leave out the final zero; the text is still worth showing.
            const auto text = datagram.subspan(4);
            p.errorText.assign(text.begin(), std::find(text.begin(), text.end(), uint8_t{0}));
            return p;
        }
        case static_cast<uint16_t>(Opcode::Rrq):
        case static_cast<uint16_t>(Opcode::Wrq): {
            p.opcode = static_cast<Opcode>(op);
            TextReader in(rest);
            auto fileName = in.next();
            // mode is read only after a file name was found, so a mode that is set also proves
            // that fileName may be dereferenced below.
            auto mode = fileName ? in.next() : std::nullopt;
            if (!mode || fileName->empty() || mode->empty()) return std::nullopt;
            p.fileName = std::move(*fileName);
            p.mode = std::move(*mode);
            if (!readOptions(in, p.options)) return std::nullopt;
            return p;
        }
        case static_cast<uint16_t>(Opcode::Oack): {
            p.opcode = Opcode::Oack;
            TextReader in(rest);
            // readOptions accepts an empty list, which a request may have, so an OACK needs its
            // own atEnd test.
            if (in.atEnd() || !readOptions(in, p.options)) return std::nullopt;
            return p;
        }
        default:
            return std::nullopt;
    }
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // ASCII only: option names and modes are plain ASCII words.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The view points into options, so it is valid only while that option is neither changed nor
// destroyed.
std::optional<std::string_view> findOption(const Options& options, std::string_view name) {
    for (const auto& o : options)
        if (equalsIgnoreCase(o.name, name)) return std::string_view(o.value);
    return std::nullopt;
}

std::optional<uint64_t> parseOptionNumber(std::string_view value) {
    // Without this test an empty value would come out as 0.
    if (value.empty()) return std::nullopt;
    uint64_t n = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Checks before multiplying that n * 10 + digit fits. With n = 1844674407370955161, digit
        // 5 gives exactly UINT64_MAX and passes; for digit 6 the limit drops to
        // 1844674407370955160 and the value is refused.
        if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

}  // namespace zu::tftp

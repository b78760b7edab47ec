/*
 * Models the terminal's hardware: display, ports, actuation output, scale and configuration
 * record. handle() applies one host frame at a time and appends encoded answers to the caller's
 * reply buffer. Replacing the record takes two steps, an announcement and then the data, and only
 * an accepted record yields ConfigWritten, which makes the stream finish. There is no locking
 * here; callers on different threads must hold the link's mutex.
 */
#include "emulator/TerminalDevice.h"

#include <algorithm>

#include "emulator/ConfigRecord.h"
#include "protocol/Payloads.h"
#include "protocol/TerminalContract.h"

namespace zu::emu {

namespace {

// Views the same memory without copying, so the text must outlive the span; textOf() is the
// reverse under the same rule.
std::span<const uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string_view textOf(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

TerminalDevice::TerminalDevice(const TerminalOptions& options)
    : m_display(options.display),
      m_keyboard(options.keyboard),
      m_serialLog(options.logLimit),
      m_parallelLog(options.logLimit),
      m_record(options.config.empty() ? record::makeDefault(options) : options.config) {}

TerminalDevice::Outcome TerminalDevice::handle(const proto::Frame& frame,
                                               std::vector<uint8_t>& reply) {
    using proto::FrameType;
    const auto& p = frame.payload;
    switch (frame.type) {
        case FrameType::DisplayText:
            m_display.writeText(textOf(p));
            break;
        case FrameType::DisplayChar:
            // Bytes after the first are ignored, and an empty payload writes nothing.
            if (!p.empty()) m_display.writeChar(p[0]);
            break;
        case FrameType::DisplayClear:
            m_display.clear();
            break;
        case FrameType::Cursor:
            // A payload that does not parse leaves the cursor where it was.
            if (auto position = proto::parseCursor(p))
                m_display.moveCursor(position->line, position->column);
            break;
        case FrameType::SerialOpen:
            m_serialOpen = true;
            break;
        case FrameType::SerialClose:
            m_serialOpen = false;
            break;
        case FrameType::SerialData:
            serialOut(p, reply);
            break;
        case FrameType::Parallel:
            m_parallelLog.append(textOf(p));
            break;
        case FrameType::Actuate:
            actuate(p);
            break;
        case FrameType::ConfigRequest:
            // Sends the record as it is now held, including one written earlier by the host.
            proto::appendSplitFrames(reply, FrameType::Data, bytesOf(m_record));
            break;
        case FrameType::ConfigAnnounce:
            m_announced = true;
            break;
        case FrameType::SendData:
            return takeAnnouncedRecord(p);
        default:
            break;
    }
    return Outcome::Handled;
}

void TerminalDevice::serialOut(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& reply) {
    // The bytes leave the port whether it was opened or not: the host sends line ends and
    // the scale query without opening it.
    m_serialLog.append(textOf(bytes));
    // Each query byte gets its own answer, wherever it stands in the data: a payload with two of
    // them sends the weight twice and raises the counter by two.
    const auto queries = std::count(bytes.begin(), bytes.end(), proto::kScaleQuery);
    for (long i = 0; i < queries; ++i) {
        ++m_scaleQueries;
        proto::appendSplitFrames(reply, proto::FrameType::Data, bytesOf(m_weight));
    }
}

void TerminalDevice::actuate(const std::vector<uint8_t>& payload) {
    // Codes other than on and off, and payloads that do not parse, leave the output unchanged.
    if (auto code = proto::parseI32(payload)) {
        if (*code == proto::kActuationOn) m_actuationOn = true;
        if (*code == proto::kActuationOff) m_actuationOn = false;
    }
}

TerminalDevice::Outcome TerminalDevice::takeAnnouncedRecord(const std::vector<uint8_t>& bytes) {
    // Raw bytes without an announce have no use on this terminal.
    if (!m_announced) return Outcome::Handled;
    // One announcement covers one record. It is used up even when the size is then rejected, so
    // the host must announce again before another try.
    m_announced = false;
    // A rejected record changes only the counter, and the result stays Handled, so the connection
    // goes on. With sizes of 182 to 255 accepted, 181 bytes end here.
    if (!record::validSize(bytes.size())) {
        ++m_rejectedConfigWrites;
        return Outcome::Handled;
    }
    applyRecord(bytes);
    return Outcome::ConfigWritten;
}

void TerminalDevice::applyRecord(const std::vector<uint8_t>& bytes) {
    // Stored first, because the keyboard and display below are derived from it.
    m_record.assign(textOf(bytes));
    m_lastConfigWrite = m_record;
    ++m_configWrites;
    // The terminal restarts with the new record: display and keyboard follow it, the
    // outputs come up off.
    m_keyboard = record::keyboardOf(m_record);
    // This also blanks the screen and homes the cursor, even when the size stays the same.
    m_display.setDisplay(record::displayOf(m_record));
    m_serialOpen = false;
    m_actuationOn = false;
}

// Splits the codes over as many KEYS frames as the limit requires, in order, and adds nothing for
// empty input. If the limit were 16, 20 codes would go out as 16 and 4. The loop ends only because
// the limit is above zero.
void TerminalDevice::appendKeys(std::vector<uint8_t>& out, std::string_view codes) {
    while (!codes.empty()) {
        const auto chunk = codes.substr(0, proto::kMaxKeysPerFrame);
        proto::appendFrame(out, proto::FrameType::Keys, bytesOf(chunk));
        codes.remove_prefix(chunk.size());
    }
}

// Adds the line end to a displayed weight, so "1.5" becomes five bytes; setWeight() itself adds
// nothing.
std::string TerminalDevice::weightLine(std::string_view shown) {
    std::string line(shown);
    line += "\r\n";
    return line;
}

void TerminalDevice::setWeight(std::string weightLine) {
    // Cut to the largest payload, so that one weight fits in a single frame.
    if (weightLine.size() > proto::kMaxPayload) weightLine.resize(proto::kMaxPayload);
    m_weight = std::move(weightLine);
}

}  // namespace zu::emu

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/BoundedLog.h"
#include "emulator/DisplayBuffer.h"
#include "emulator/Types.h"
#include "protocol/Frame.h"

namespace zu::emu {

// The terminal's peripherals as the host drives them: display, serial and parallel ports,
// actuation output, the scale on the serial port and the configuration record. Pure
// logic, no network, no locking: the owner serialises access.
class TerminalDevice {
public:
    // The weight the scale shows until another is set.
    static constexpr std::string_view kDefaultShownWeight = "  1.234kg";
    // The scale's answer to a query for a shown weight: the text, then CR LF.
    static std::string weightLine(std::string_view shown);

    enum class Outcome { Handled, ConfigWritten };

    // Expects validated options (see validate()).
    explicit TerminalDevice(const TerminalOptions& options);

    // Handles one host frame whose type, direction and size are already validated.
    // Frames the terminal answers with are appended, encoded, to `reply`.
    // ConfigWritten: a configuration record was applied; the terminal now reboots.
    Outcome handle(const proto::Frame& frame, std::vector<uint8_t>& reply);
    // A new connection begins: an announce from an earlier connection no longer holds.
    void connectionStarted() { m_announced = false; }

    // KEYS frames for these codes, at most 255 codes a frame, in order.
    static void appendKeys(std::vector<uint8_t>& out, std::string_view codes);

    Display display() const { return m_display.display(); }
    Keyboard keyboard() const { return m_keyboard; }
    const DisplayBuffer& screen() const { return m_display; }
    const BoundedLog& serialLog() const { return m_serialLog; }
    const BoundedLog& parallelLog() const { return m_parallelLog; }
    bool serialOpen() const { return m_serialOpen; }
    bool actuationOn() const { return m_actuationOn; }
    int scaleQueries() const { return m_scaleQueries; }
    const std::string& weight() const { return m_weight; }
    // The weight line the scale answers with; at most 1023 bytes are kept.
    void setWeight(std::string weightLine);
    const std::string& configRecord() const { return m_record; }
    const std::string& lastConfigWrite() const { return m_lastConfigWrite; }
    int configWrites() const { return m_configWrites; }
    // Records written after an announce whose size was not 182..255: not applied.
    int rejectedConfigWrites() const { return m_rejectedConfigWrites; }

private:
    // SERIAL_DATA: the bytes go out of the serial port; each scale query is answered with
    // the weight.
    void serialOut(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& reply);
    void actuate(const std::vector<uint8_t>& payload);
    // SEND_DATA: a record after CONFIG_ANNOUNCE is applied, when its size is one a record has.
    Outcome takeAnnouncedRecord(const std::vector<uint8_t>& bytes);
    void applyRecord(const std::vector<uint8_t>& bytes);

    DisplayBuffer m_display;
    Keyboard m_keyboard;
    BoundedLog m_serialLog;
    BoundedLog m_parallelLog;
    bool m_serialOpen = false;
    bool m_actuationOn = false;
    int m_scaleQueries = 0;
    std::string m_weight = weightLine(kDefaultShownWeight);
    std::string m_record;
    std::string m_lastConfigWrite;
    int m_configWrites = 0;
    int m_rejectedConfigWrites = 0;
    bool m_announced = false;
};

}  // namespace zu::emu

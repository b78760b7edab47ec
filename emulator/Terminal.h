#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/Types.h"

namespace zu::emu {

class TerminalLink;

// Everything a reader may want at one moment, taken under one lock, so the parts agree with
// each other: the display's lines match its kind and the record, the counters match the
// record and the last write.
struct TerminalSnapshot {
    TerminalLinkState state = TerminalLinkState::Connecting;
    int slot = -1;
    int refuseReason = 0;
    int reconnects = 0;

    Display display = Display::D16x2;
    Keyboard keyboard = Keyboard::Keys16;
    std::vector<std::string> displayLines;
    int cursorLine = 0;
    int cursorColumn = 0;

    std::string serialLog;
    std::string parallelLog;
    bool serialOpen = false;
    bool actuationOn = false;

    std::string configRecord;
    std::string lastConfigWrite;
    int configWrites = 0;
    int rejectedConfigWrites = 0;

    int scaleQueries = 0;
    uint64_t revision = 0;
};

// One emulated terminal inside an Emulator. Every member is thread-safe; the network
// side runs on the emulator's I/O thread.
class Terminal {
public:
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    const TerminalOptions& options() const;
    int number() const;

    // The whole state under one lock, for readers that show several parts together (the
    // window). The getters below each take the lock on their own.
    TerminalSnapshot snapshot() const;

    TerminalLinkState state() const;
    int slot() const;          // slot from WELCOME, -1 if none
    int refuseReason() const;  // reason of the last REFUSE, 0 if none
    int reconnects() const;    // dial attempts after the first

    Display display() const;  // follows the configuration record
    Keyboard keyboard() const;
    std::vector<std::string> displayLines() const;  // rows x cols, blanks where empty
    int cursorLine() const;
    int cursorColumn() const;

    std::string serialLog() const;  // the last bytes that left the serial port
    std::string parallelLog() const;
    bool serialOpen() const;
    bool actuationOn() const;

    std::string configRecord() const;  // bytes 1..L as the terminal holds it
    std::string lastConfigWrite() const;
    int configWrites() const;
    int rejectedConfigWrites() const;  // written records of a size outside 182..255

    int scaleQueries() const;
    void setWeight(std::string weightLine);

    // Each key press goes out as one KEYS frame, a barcode as one frame of all its codes,
    // once the host has welcomed the terminal; keys pressed while it is not connected
    // wait (up to 1024 of them; more are dropped).
    void pressKey(uint8_t code);
    void typeKeys(std::string_view codes);    // one key after the other
    void typeBarcode(std::string_view code);  // one burst: a single KEYS frame

    // Closes the connection as a lost network would; the terminal reconnects.
    void dropConnection();

    // Grows by one at every change that can be seen through the getters.
    uint64_t revision() const;
    // Called on the I/O thread after each change; keep it short and non-blocking.
    void setChangeListener(std::function<void()> listener);

private:
    friend class Emulator;
    explicit Terminal(std::shared_ptr<TerminalLink> link);

    std::shared_ptr<TerminalLink> m_link;
};

}  // namespace zu::emu

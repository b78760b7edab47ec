/*
 * The caller's handle to a terminal whose state lives in its TerminalLink and the device behind
 * it. Getters fetch one value each through the link's read(), while snapshot() holds the mutex
 * once to copy everything. Keys, disconnects and the change listener are passed on to the link.
 * The handle shares ownership of the link and caches nothing, so each call sees the current state.
 */
#include "emulator/Terminal.h"

#include <mutex>

#include "emulator/TerminalLink.h"

namespace zu::emu {

Terminal::Terminal(std::shared_ptr<TerminalLink> link) : m_link(std::move(link)) {}

// Defined here because the header only declares TerminalLink.
Terminal::~Terminal() = default;

// Returns a reference and takes no lock here, unlike the state getters below.
const TerminalOptions& Terminal::options() const { return m_link->options(); }

int Terminal::number() const { return m_link->options().number; }

TerminalSnapshot Terminal::snapshot() const {
    TerminalSnapshot s;
    // Held until the return, so the I/O thread cannot change the state between two fields. The
    // code below asks the link and device directly, because this class's own getters would each
    // take the lock again.
    std::lock_guard lock(m_link->mutex());
    const TerminalLink& link = *m_link;
    const TerminalDevice& device = link.device();
    s.state = link.state();
    s.slot = link.slot();
    s.refuseReason = link.refuseReason();
    s.reconnects = link.reconnects();
    s.display = device.display();
    s.keyboard = device.keyboard();
    s.displayLines = device.screen().lines();
    s.cursorLine = device.screen().cursorLine();
    s.cursorColumn = device.screen().cursorColumn();
    s.serialLog = device.serialLog().bytes();
    s.parallelLog = device.parallelLog().bytes();
    s.serialOpen = device.serialOpen();
    s.actuationOn = device.actuationOn();
    s.configRecord = device.configRecord();
    s.lastConfigWrite = device.lastConfigWrite();
    s.configWrites = device.configWrites();
    s.rejectedConfigWrites = device.rejectedConfigWrites();
    s.scaleQueries = device.scaleQueries();
    // Read under the same lock as the rest, so a reader can compare it with a later revision() to
    // learn whether this picture is out of date.
    s.revision = link.revision();
    return s;
}

TerminalLinkState Terminal::state() const {
    // The lambda runs inside read(), which takes the lock for its duration; the getters below work
    // the same way. Two getters called in a row may therefore straddle a change, and values that
    // must agree belong in snapshot().
    return m_link->read([&] { return m_link->state(); });
}

int Terminal::slot() const {
    return m_link->read([&] { return m_link->slot(); });
}

int Terminal::refuseReason() const {
    return m_link->read([&] { return m_link->refuseReason(); });
}

int Terminal::reconnects() const {
    return m_link->read([&] { return m_link->reconnects(); });
}

Display Terminal::display() const {
    return m_link->read([&] { return m_link->device().display(); });
}

Keyboard Terminal::keyboard() const {
    return m_link->read([&] { return m_link->device().keyboard(); });
}

std::vector<std::string> Terminal::displayLines() const {
    // The lines come back by value, so the caller's copy stays intact while the I/O thread goes on
    // writing to the display.
    return m_link->read([&] { return m_link->device().screen().lines(); });
}

int Terminal::cursorLine() const {
    return m_link->read([&] { return m_link->device().screen().cursorLine(); });
}

int Terminal::cursorColumn() const {
    return m_link->read([&] { return m_link->device().screen().cursorColumn(); });
}

std::string Terminal::serialLog() const {
    return m_link->read([&] { return m_link->device().serialLog().bytes(); });
}

std::string Terminal::parallelLog() const {
    return m_link->read([&] { return m_link->device().parallelLog().bytes(); });
}

bool Terminal::serialOpen() const {
    return m_link->read([&] { return m_link->device().serialOpen(); });
}

bool Terminal::actuationOn() const {
    return m_link->read([&] { return m_link->device().actuationOn(); });
}

std::string Terminal::configRecord() const {
    return m_link->read([&] { return m_link->device().configRecord(); });
}

std::string Terminal::lastConfigWrite() const {
    return m_link->read([&] { return m_link->device().lastConfigWrite(); });
}

int Terminal::configWrites() const {
    return m_link->read([&] { return m_link->device().configWrites(); });
}

int Terminal::rejectedConfigWrites() const {
    return m_link->read([&] { return m_link->device().rejectedConfigWrites(); });
}

int Terminal::scaleQueries() const {
    return m_link->read([&] { return m_link->device().scaleQueries(); });
}

void Terminal::setWeight(std::string weightLine) {
    std::lock_guard lock(m_link->mutex());
    // Changes the device under the lock, as the I/O thread reads the weight when it answers a
    // scale query.
    m_link->device().setWeight(std::move(weightLine));
}

void Terminal::pressKey(uint8_t code) {
    const char key = static_cast<char>(code);
    // The view points at a local variable, so queueKeys() must take the byte before it returns.
    m_link->queueKeys(std::string_view(&key, 1));
}

void Terminal::typeKeys(std::string_view codes) {
    // Typing "12" queues two separate presses, whereas typeBarcode("12") queues both codes in one
    // call.
    for (char code : codes) pressKey(static_cast<uint8_t>(code));
}

void Terminal::typeBarcode(std::string_view code) { m_link->queueKeys(code); }

void Terminal::dropConnection() { m_link->dropConnection(); }

uint64_t Terminal::revision() const {
    return m_link->read([&] { return m_link->revision(); });
}

void Terminal::setChangeListener(std::function<void()> listener) {
    m_link->setChangeListener(std::move(listener));
}

}  // namespace zu::emu

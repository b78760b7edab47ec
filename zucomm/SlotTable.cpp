#include "zucomm/SlotTable.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "zucomm/FaultPoint.h"

namespace zu::comm {

namespace {

void setText(unsigned char* out, const void* bytes, std::size_t n) {
    out[0] = static_cast<unsigned char>(n);
    if (n > 0) std::memcpy(out + 1, bytes, n);
}

template <std::size_t N>
uint8_t formatDecimal(std::array<char, N>& buffer, unsigned value) {
    const auto result = std::to_chars(buffer.data(), buffer.data() + N, value);
    return static_cast<uint8_t>(result.ptr - buffer.data());
}

}  // namespace

SlotTable::SlotTable() { m_slotOfTerminal.fill(-1); }

std::unique_lock<std::mutex> SlotTable::callerLock() const {
    reachFaultPoint(FaultPoint::LockTable);
    return std::unique_lock(m_mutex);
}

void SlotTable::open(const Settings& settings, uint16_t port) {
    const auto lock = callerLock();
    m_grace = settings.grace;
    m_rebind = settings.rebind;
    m_slotsPerAddress = settings.slotsPerAddress;
    m_slots.clear();
    m_slots.resize(settings.slots);
    m_slotCount = settings.slots;
    m_live = 0;
    m_slotOfTerminal.fill(-1);
    m_bindings.fill(Binding{});
    m_portLength = formatDecimal(m_port, port);
}

SlotTable::Detached SlotTable::close() {
    Detached detached;
    const auto lock = callerLock();
    detached.m_slots.swap(m_slots);
    m_slotCount = 0;
    m_live = 0;
    m_portLength = 0;
    m_slotOfTerminal.fill(-1);
    m_bindings.fill(Binding{});
    return detached;  // the connections and buffers are let go of by the caller, outside the lock
}

uint8_t SlotTable::slotCount() const {
    const auto lock = callerLock();
    return m_slotCount;
}

void SlotTable::ipText(unsigned char* out, uint8_t slot) const {
    const auto lock = callerLock();
    if (slot < m_slots.size() && m_slots[slot].used && connected(m_slots[slot]))
        setText(out, m_slots[slot].ip.data(), m_slots[slot].ipLength);
    else
        out[0] = 0;
}

void SlotTable::idText(unsigned char* out, uint8_t slot) {
    const auto lock = callerLock();
    if (slot < m_slots.size() && heldLocked(slot))
        setText(out, m_slots[slot].id.data(), m_slots[slot].idLength);
    else
        out[0] = 0;
}

void SlotTable::portText(unsigned char* out) const {
    const auto lock = callerLock();
    setText(out, m_port.data(), m_portLength);
}

void SlotTable::liveCountText(unsigned char* out) const {
    std::array<char, 4> text{};
    std::size_t live;
    {
        const auto lock = callerLock();
        if (m_slotCount == 0) {
            out[0] = 0;  // a closed link answers with the empty text
            return;
        }
        live = m_live;
    }
    setText(out, text.data(), formatDecimal(text, static_cast<unsigned>(live)));
}

uint8_t SlotTable::takeKey(uint8_t terminal) {
    const auto lock = callerLock();
    Slot* slot = slotOfLocked(terminal);
    uint8_t key = 0;
    if (slot) {
        slot->keys.pop(&key, 1);
        freeIfEmptyInGraceLocked(*slot);
    }
    return key;
}

void SlotTable::takeData(unsigned char* out, uint8_t terminal) {
    const auto lock = callerLock();
    Slot* slot = slotOfLocked(terminal);
    out[0] = 0;
    if (slot) {
        out[0] = static_cast<unsigned char>(slot->data.pop(out + 1, kMaxOutText));
        freeIfEmptyInGraceLocked(*slot);
    }
}

bool SlotTable::sendTo(int32_t terminal, std::vector<uint8_t> frames) {
    const auto lock = callerLock();
    Slot* slot = slotOfLocked(terminal);
    if (!slot || !connected(*slot)) return false;
    // Handing over under the lock keeps the order of frames from concurrent callers and
    // guarantees that the I/O side is still alive (closing the link takes this lock first).
    slot->peer->send(std::move(frames));
    return true;
}

bool SlotTable::discardDataAndSend(int32_t terminal, std::vector<uint8_t> frames) {
    const auto lock = callerLock();
    Slot* slot = slotOfLocked(terminal);
    if (!slot) return false;
    if (!connected(*slot)) {
        slot->data.clear();
        freeIfEmptyInGraceLocked(*slot);
        return false;
    }
    slot->peer->send(std::move(frames));
    // After the hand-over, which may fail and then discards nothing. No reply can come in
    // between: the I/O thread needs this lock to add it.
    slot->data.clear();
    return true;
}

bool SlotTable::forget(int32_t terminal) {
    const auto lock = callerLock();
    Slot* slot = slotOfLocked(terminal);
    if (!slot) return false;
    if (connected(*slot)) slot->peer->closeAfterFlush();
    m_bindings[slot->terminal] = Binding{};  // let go on purpose: any address may come back
    freeLocked(static_cast<uint8_t>(slot - m_slots.data()));
    return true;
}

SlotTable::Claim SlotTable::claim(uint64_t owner, uint8_t terminal, uint8_t display,
                                  uint8_t keyboard, std::string_view ip,
                                  std::shared_ptr<Peer> peer) {
    Claim result;
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    if (m_slotCount == 0) return result;  // the link is closing
    Slot* slot = slotOfLocked(terminal);
    if (slot && connected(*slot)) {
        if (!sameIp(slot->ip, slot->ipLength, ip)) {
            result.outcome = Outcome::NumberHeldElsewhere;
            return result;
        }
        // The same terminal again from the same address: it reconnected, the old
        // connection is dead even if its socket does not know yet. The new one takes the
        // slot over with the keys and bytes that wait in it.
        result.replaced = std::move(slot->peer);
        --m_live;
    } else if (boundElsewhereLocked(terminal, ip, now)) {
        result.outcome = Outcome::NumberHeldElsewhere;  // its terminal may be on its way back
        return result;
    } else if (addressFullLocked(ip)) {
        result.outcome = Outcome::NoFreeSlot;  // no free slot for this address
        return result;
    } else if (!slot) {
        slot = slotForNewcomerLocked();
        if (!slot) {
            result.outcome = Outcome::NoFreeSlot;
            return result;
        }
        slot->used = true;
        slot->terminal = terminal;
        slot->idLength = formatDecimal(slot->id, terminal);
        slot->keys.allocate(kKeyQueueCapacity);
        slot->data.allocate(kDataCapacity);
        slot->keys.clear();
        slot->data.clear();
        m_slotOfTerminal[terminal] = static_cast<int16_t>(slot - m_slots.data());
    }
    // Otherwise the slot was in grace: the terminal is back and finds what waits there.
    slot->owner = owner;
    slot->display = display;
    slot->keyboard = keyboard;
    slot->ipLength = static_cast<uint8_t>(std::min(ip.size(), slot->ip.size()));
    std::memcpy(slot->ip.data(), ip.data(), slot->ipLength);
    slot->peer = std::move(peer);
    ++m_live;
    m_bindings[terminal] = Binding{};  // held over a live connection now
    result.outcome = Outcome::Welcome;
    result.slot = static_cast<uint8_t>(slot - m_slots.data());
    return result;
}

void SlotTable::release(uint8_t slot, uint64_t owner) {
    const auto now = Clock::now();
    std::shared_ptr<Peer> peer;
    {
        std::lock_guard lock(m_mutex);
        if (slot >= m_slots.size() || !m_slots[slot].used || m_slots[slot].owner != owner) return;
        Slot& s = m_slots[slot];
        peer = std::move(s.peer);  // let go of outside the lock
        --m_live;
        s.owner = 0;
        Binding& binding = m_bindings[s.terminal];
        binding.until = now + m_rebind;
        binding.ip = s.ip;
        binding.ipLength = s.ipLength;
        if (s.keys.empty() && s.data.empty())
            freeLocked(slot);
        else
            s.graceEnd = now + m_grace;  // what the terminal sent last waits a little longer
    }
}

SlotTable::Push SlotTable::pushKeys(uint8_t slot, uint64_t owner, std::span<const uint8_t> keys) {
    std::lock_guard lock(m_mutex);
    if (slot >= m_slots.size() || !m_slots[slot].used || m_slots[slot].owner != owner)
        return Push::NotHeld;
    ByteRing& queue = m_slots[slot].keys;
    for (uint8_t key : keys) {
        if (key == 0) continue;  // 0 means "no key" to the callers
        if (!queue.push(std::span<const uint8_t>(&key, 1))) return Push::Overflow;
    }
    return Push::Ok;
}

SlotTable::Push SlotTable::pushData(uint8_t slot, uint64_t owner, std::span<const uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    if (slot >= m_slots.size() || !m_slots[slot].used || m_slots[slot].owner != owner)
        return Push::NotHeld;
    return m_slots[slot].data.push(bytes) ? Push::Ok : Push::Overflow;
}

SlotTable::Slot* SlotTable::slotOfLocked(int32_t terminal) {
    if (terminal < 0 || terminal > 255) return nullptr;
    const int16_t index = m_slotOfTerminal[static_cast<std::size_t>(terminal)];
    if (index < 0 || !heldLocked(static_cast<std::size_t>(index))) return nullptr;
    return &m_slots[static_cast<std::size_t>(index)];
}

bool SlotTable::heldLocked(std::size_t index) {
    Slot& slot = m_slots[index];
    if (!slot.used) return false;
    if (!connected(slot) && Clock::now() >= slot.graceEnd) {
        freeLocked(static_cast<uint8_t>(index));
        return false;
    }
    return true;
}

void SlotTable::freeIfEmptyInGraceLocked(Slot& slot) {
    if (!connected(slot) && slot.keys.empty() && slot.data.empty())
        freeLocked(static_cast<uint8_t>(&slot - m_slots.data()));
}

SlotTable::Slot* SlotTable::slotForNewcomerLocked() {
    Slot* earliestGrace = nullptr;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (!heldLocked(i)) return &m_slots[i];
        if (!connected(m_slots[i]) &&
            (!earliestGrace || m_slots[i].graceEnd < earliestGrace->graceEnd))
            earliestGrace = &m_slots[i];
    }
    // Every slot is taken: a terminal that is here goes before keys of one that has left.
    if (earliestGrace) freeLocked(static_cast<uint8_t>(earliestGrace - m_slots.data()));
    return earliestGrace;
}

bool SlotTable::boundElsewhereLocked(uint8_t terminal, std::string_view ip,
                                     Clock::time_point now) const {
    const Binding& binding = m_bindings[terminal];
    return binding.ipLength != 0 && now < binding.until &&
           !sameIp(binding.ip, binding.ipLength, ip);
}

bool SlotTable::addressFullLocked(std::string_view ip) const {
    if (m_slotsPerAddress == 0) return false;
    std::size_t held = 0;
    for (const Slot& slot : m_slots)
        if (slot.used && connected(slot) && sameIp(slot.ip, slot.ipLength, ip)) ++held;
    return held >= m_slotsPerAddress;
}

void SlotTable::freeLocked(uint8_t index) {
    Slot& slot = m_slots[index];
    if (!slot.used) return;
    if (m_slotOfTerminal[slot.terminal] == index) m_slotOfTerminal[slot.terminal] = -1;
    if (connected(slot)) --m_live;
    slot.used = false;
    slot.owner = 0;
    slot.peer.reset();
    slot.keys.clear();
    slot.data.clear();
}

}  // namespace zu::comm

#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "zucomm/ByteRing.h"
#include "zucomm/Peer.h"
#include "zucomm/Settings.h"

namespace zu::comm {

// The slots of the open link: who is connected, their keys and their received bytes.
// Shared by the C API threads and the I/O thread under one mutex; every method does a few
// copies under it and nothing else (frames are encoded before, sockets touched after).
// Out texts are counted texts: out[0] is the count, at most 255 bytes follow.
//
// When a terminal's connection ends while keys or data bytes of it wait, its slot stays in
// grace: it keeps the terminal number (ZuIDInfo), shows no address (ZuIPInfo) and is not
// counted as active, while ZuGet and ZuGetStr still take what waits. The slot is freed
// when both are taken, when the grace runs out, by ZuApagainfo, or when a terminal needs
// a slot and no other is free. The same number connecting again takes the slot back, with
// what waits in it.
//
// A terminal number stays with the address it came from: once its connection has ended,
// another address is refused the number for the rebind bound, while the same address gets
// it back at once. ZuApagainfo ends the binding (the terminal may come back from a new
// address after a configuration write). Optionally one address holds at most so many slots.
class SlotTable {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kKeyQueueCapacity = 1024;
    static constexpr std::size_t kDataCapacity = std::size_t{64} * 1024;
    static constexpr std::size_t kMaxOutText = 255;

    enum class Outcome { Welcome, NumberHeldElsewhere, NoFreeSlot, Closed };
    struct Claim {
        Outcome outcome = Outcome::Closed;
        uint8_t slot = 0;
        std::shared_ptr<Peer> replaced;  // the older connection of the same terminal, to drop
    };
    enum class Push { Ok, Overflow, NotHeld };

    class Detached;

    SlotTable();

    // Opening and closing the link: the slot count, the grace, the rebind bound and the cap
    // per address come from the settings.
    void open(const Settings& settings, uint16_t port);
    // Frees every slot and hands over what the slots held (their connections among it), to let
    // go of once the I/O thread has stopped. Allocates nothing: a close cannot stop half-way.
    Detached close();

    // Queries.
    uint8_t slotCount() const;
    void ipText(unsigned char* out, uint8_t slot) const;
    void idText(unsigned char* out, uint8_t slot);
    void portText(unsigned char* out) const;
    void liveCountText(unsigned char* out) const;
    uint8_t takeKey(uint8_t terminal);
    void takeData(unsigned char* out, uint8_t terminal);

    // Commands: hand the frames to the terminal's connection. False when no slot holds it.
    bool sendTo(int32_t terminal, std::vector<uint8_t> frames);
    // Sends, and discards the terminal's waiting bytes, in one step for every other caller: no
    // byte received before it is left, none after it is lost (also frees a slot in grace whose
    // keys are all taken). A hand-over that fails discards nothing.
    bool discardDataAndSend(int32_t terminal, std::vector<uint8_t> frames);
    // Frees the terminal's slot at once; its connection closes after its queued frames.
    bool forget(int32_t terminal);

    // I/O side. owner identifies the connection, so a connection that lost its slot cannot
    // touch the slot's next holder.
    Claim claim(uint64_t owner, uint8_t terminal, uint8_t display, uint8_t keyboard,
                std::string_view ip, std::shared_ptr<Peer> peer);
    void release(uint8_t slot, uint64_t owner);
    Push pushKeys(uint8_t slot, uint64_t owner, std::span<const uint8_t> keys);
    Push pushData(uint8_t slot, uint64_t owner, std::span<const uint8_t> bytes);

private:
    struct Slot {
        bool used = false;   // holds a terminal number: connected, or in grace
        uint64_t owner = 0;  // 0 in grace
        Clock::time_point graceEnd;
        uint8_t terminal = 0;
        uint8_t display = 0;
        uint8_t keyboard = 0;
        uint8_t ipLength = 0;
        uint8_t idLength = 0;
        std::array<char, 16> ip{};
        std::array<char, 3> id{};
        ByteRing keys;
        ByteRing data;
        std::shared_ptr<Peer> peer;
    };
    // The address a terminal number last came from, until when it is kept for it.
    struct Binding {
        Clock::time_point until;
        uint8_t ipLength = 0;  // 0: no binding
        std::array<char, 16> ip{};
    };

public:
    // What close() took out of the table. Destroying it lets go of the connections.
    class Detached {
    public:
        Detached() = default;

    private:
        friend class SlotTable;
        std::vector<Slot> m_slots;
    };

private:
    static bool connected(const Slot& slot) { return slot.peer != nullptr; }
    static bool sameIp(const std::array<char, 16>& held, uint8_t length, std::string_view ip) {
        return std::string_view(held.data(), length) == ip;
    }

    // The lock for the calls of the C API: where a test can make taking it fail
    // (FaultPoint::LockTable). The I/O side takes m_mutex directly.
    std::unique_lock<std::mutex> callerLock() const;

    // The caller holds m_mutex in every method below.
    // Slot holding the terminal (connected or in grace), or nullptr.
    Slot* slotOfLocked(int32_t terminal);
    // Whether the slot holds a terminal; frees it first when its grace has run out.
    bool heldLocked(std::size_t index);
    // Frees a slot in grace once nothing waits in it any more.
    void freeIfEmptyInGraceLocked(Slot& slot);
    // A free slot, or the slot in grace that ends first (what waits there is dropped).
    Slot* slotForNewcomerLocked();
    void freeLocked(uint8_t slot);
    // Whether the number is kept for another address than ip.
    bool boundElsewhereLocked(uint8_t terminal, std::string_view ip, Clock::time_point now) const;
    // Whether the address already holds as many live slots as it may.
    bool addressFullLocked(std::string_view ip) const;

    mutable std::mutex m_mutex;
    uint8_t m_slotCount = 0;
    std::size_t m_live = 0;  // connected slots
    std::chrono::milliseconds m_grace{0};
    std::chrono::milliseconds m_rebind{0};
    uint8_t m_slotsPerAddress = 0;  // 0: no cap
    std::array<char, 5> m_port{};
    uint8_t m_portLength = 0;
    std::array<int16_t, 256> m_slotOfTerminal{};
    std::vector<Slot> m_slots;
    // Last: read only when a terminal says hello or leaves, not by the callers' queries.
    std::array<Binding, 256> m_bindings{};
};

}  // namespace zu::comm

#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

namespace zu::comm {

// The places for connections that hold no slot: those waiting for their hello, and those
// closing (refused, or let go by ZuApagainfo). Every such connection holds one place, so their
// descriptors and memory stay bounded whatever the peers do. When the places are full, one
// address cannot lock the others out: a closing connection whose frames are all out gives way
// first, then the oldest waiting connection of the address holding most places, as long as
// the newcomer's address holds fewer.
// Lives on the I/O thread; not thread-safe.
class WaitingRoom {
public:
    // What the room can close to make a place. evict() closes at once and leaves the room.
    class Occupant {
    public:
        virtual void evict() = 0;

    protected:
        ~Occupant() = default;
    };

    enum class Stage {
        AwaitingHello,
        Flushing,   // closing, frames still to send: never evicted, bounded by its own deadline
        Lingering,  // closing, every frame out: evicted first
    };

private:
    struct Entry {
        Occupant* occupant;
        uint32_t address;
        Stage stage;
    };

public:
    using Place = std::list<Entry>::iterator;

    enum class Verdict { Enter, EvictFirst, TurnAway };
    struct Admission {
        Verdict verdict = Verdict::Enter;
        Occupant* evictee = nullptr;  // with EvictFirst
    };

    explicit WaitingRoom(std::size_t places) : m_places(places) {}

    // Whether a newcomer from the address may take a place, and whom it displaces.
    Admission admit(uint32_t address) const;
    Place enter(Occupant& occupant, uint32_t address, Stage stage);
    void move(Place place, Stage stage) { place->stage = stage; }
    void leave(Place place);

    std::size_t size() const { return m_entries.size(); }
    std::size_t places() const { return m_places; }
    std::size_t heldBy(uint32_t address) const;

private:
    const std::size_t m_places;
    std::list<Entry> m_entries;  // oldest first
    std::unordered_map<uint32_t, std::size_t> m_perAddress;
};

}  // namespace zu::comm

/*
 * Bounds the connections that hold no terminal slot. The caller asks admit() first, evicts the
 * occupant it names if any, then records the newcomer with enter() and keeps the returned list
 * iterator for leave(). A per-address count is kept in step with the list.
 */
#include "zucomm/WaitingRoom.h"

namespace zu::comm {

WaitingRoom::Admission WaitingRoom::admit(uint32_t address) const {
    if (m_entries.size() < m_places) return {};
    for (const Entry& entry : m_entries)
        if (entry.stage == Stage::Lingering) return {Verdict::EvictFirst, entry.occupant};

    // The oldest waiting connection of the address holding most places, if that address
    // holds more than the newcomer's.
    const Entry* chosen = nullptr;
    // Starting from the newcomer's own count with a strict comparison protects equals: with 2
    // held, an address also holding 2 loses nothing, and of two holding 5 the older entry is
    // chosen.
    std::size_t chosenHolds = heldBy(address);
    for (const Entry& entry : m_entries) {
        if (entry.stage != Stage::AwaitingHello) continue;
        const std::size_t holds = heldBy(entry.address);
        if (holds > chosenHolds) {
            chosen = &entry;
            chosenHolds = holds;
        }
    }
    if (chosen) return {Verdict::EvictFirst, chosen->occupant};
    return {Verdict::TurnAway, nullptr};
}

WaitingRoom::Place WaitingRoom::enter(Occupant& occupant, uint32_t address, Stage stage) {
    ++m_perAddress[address];
    return m_entries.insert(m_entries.end(), Entry{&occupant, address, stage});
}

void WaitingRoom::leave(Place place) {
    const auto holder = m_perAddress.find(place->address);
    if (holder != m_perAddress.end() && --holder->second == 0) m_perAddress.erase(holder);
    m_entries.erase(place);
}

std::size_t WaitingRoom::heldBy(uint32_t address) const {
    const auto holder = m_perAddress.find(address);
    return holder == m_perAddress.end() ? 0 : holder->second;
}

}  // namespace zu::comm

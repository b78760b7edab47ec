// Who gives way when the places for connections without a slot are full.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "zucomm/WaitingRoom.h"

namespace zu::comm {
namespace {

using Stage = WaitingRoom::Stage;
using Verdict = WaitingRoom::Verdict;

struct Occupant final : WaitingRoom::Occupant {
    void evict() override { evicted = true; }
    bool evicted = false;
};

constexpr uint32_t kA = 0x7F000002;  // 127.0.0.2
constexpr uint32_t kB = 0x7F000003;
constexpr uint32_t kC = 0x7F000004;

struct Arrival {
    uint32_t address;
    Stage stage;
};

TEST(WaitingRoomTest, AFullRoomDisplacesTheRightConnection) {
    struct Case {
        const char* name;
        std::vector<Arrival> inside;  // oldest first, as many as there are places
        uint32_t newcomer;
        Verdict verdict;
        int evictee;  // index into inside, -1 for none
    };
    const Case cases[] = {
        {"a closing connection with every frame out goes first, the oldest of them",
         {{kA, Stage::AwaitingHello}, {kB, Stage::Lingering}, {kA, Stage::Lingering}},
         kA,
         Verdict::EvictFirst,
         1},
        {"one address holds every place: a newcomer from another displaces its oldest",
         {{kA, Stage::AwaitingHello}, {kA, Stage::AwaitingHello}, {kA, Stage::AwaitingHello}},
         kB,
         Verdict::EvictFirst,
         0},
        {"one address holds every place: its own newcomer is turned away",
         {{kA, Stage::AwaitingHello}, {kA, Stage::AwaitingHello}, {kA, Stage::AwaitingHello}},
         kA,
         Verdict::TurnAway,
         -1},
        {"the address holding most places gives way to one holding fewer",
         {{kB, Stage::AwaitingHello}, {kA, Stage::AwaitingHello}, {kA, Stage::AwaitingHello}},
         kB,
         Verdict::EvictFirst,
         1},
        {"no address holds more than the newcomer's: turned away",
         {{kA, Stage::AwaitingHello}, {kB, Stage::AwaitingHello}, {kC, Stage::AwaitingHello}},
         kC,
         Verdict::TurnAway,
         -1},
        {"connections still sending their last frames are not displaced",
         {{kA, Stage::Flushing}, {kA, Stage::Flushing}, {kB, Stage::AwaitingHello}},
         kB,
         Verdict::TurnAway,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingRoom room(c.inside.size());
        std::array<Occupant, 3> occupants;
        for (std::size_t i = 0; i < c.inside.size(); ++i)
            room.enter(occupants[i], c.inside[i].address, c.inside[i].stage);
        const auto admission = room.admit(c.newcomer);
        EXPECT_EQ(admission.verdict, c.verdict);
        EXPECT_EQ(admission.evictee,
                  c.evictee < 0 ? nullptr : &occupants[static_cast<std::size_t>(c.evictee)]);
    }
}

TEST(WaitingRoomTest, PlacesAreCountedPerAddressUntilLeft) {
    WaitingRoom room(2);
    Occupant first, second, third;
    EXPECT_EQ(room.admit(kA).verdict, Verdict::Enter);
    const auto firstPlace = room.enter(first, kA, Stage::AwaitingHello);
    const auto secondPlace = room.enter(second, kA, Stage::AwaitingHello);
    EXPECT_EQ(room.size(), 2u);
    EXPECT_EQ(room.heldBy(kA), 2u);
    EXPECT_EQ(room.admit(kA).verdict, Verdict::TurnAway);

    // Refused and answered: it lingers, and is the first to go.
    room.move(secondPlace, Stage::Lingering);
    EXPECT_EQ(room.admit(kA).evictee, &second);
    room.leave(secondPlace);
    EXPECT_EQ(room.heldBy(kA), 1u);
    EXPECT_EQ(room.admit(kA).verdict, Verdict::Enter);
    room.enter(third, kB, Stage::AwaitingHello);
    room.leave(firstPlace);
    EXPECT_EQ(room.heldBy(kA), 0u);
    EXPECT_EQ(room.heldBy(kB), 1u);
    EXPECT_EQ(room.size(), 1u);
    EXPECT_FALSE(first.evicted || second.evicted || third.evicted);  // only the server evicts
}

}  // namespace
}  // namespace zu::comm

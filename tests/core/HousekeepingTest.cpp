// The housekeeping tick (Timer3): the list's pause and the firmware result's count.
#include <gtest/gtest.h>

#include "core/EstadoGeral.h"
#include "core/Housekeeping.h"

namespace zu {
namespace {

// These tests call the tick handler directly on a plain state object, so no timer or waiting is
// involved. Each tick advances up to two separate counts held in that state: one while the list is
// paused, one while an upgrade result is awaited. Each count stops at its limit, 5 or 22, and
// reaching it changes the matching state.
TEST(HousekeepingTest, ResumesTheListAtTheFifthTickAfterAPause) {
    EstadoGeral e;
    e.MonitorAtivo = false;
    e.ContPausa = 0;
    for (int tick = 1; tick <= 4; ++tick) {
        // Refilled before every tick, so the checks below show that each of the first four ticks
        // empties them, not just the first.
        e.UltimoIP = QStringLiteral("10.0.0.1");
        e.UltimoID = QStringLiteral("7");
        Timer3Timer(e);
        EXPECT_EQ(e.ContPausa, tick);
        EXPECT_FALSE(e.MonitorAtivo) << "tick " << tick;
        EXPECT_TRUE(e.UltimoIP.isEmpty());
        EXPECT_TRUE(e.UltimoID.isEmpty());
    }
    Timer3Timer(e);
    EXPECT_EQ(e.ContPausa, 5);
    EXPECT_TRUE(e.MonitorAtivo);

    // Later ticks change neither, and no longer empty the last slot texts.
    e.UltimoIP = QStringLiteral("10.0.0.1");
    for (int tick = 0; tick < 3; ++tick) Timer3Timer(e);
    EXPECT_EQ(e.ContPausa, 5);
    EXPECT_TRUE(e.MonitorAtivo);
    EXPECT_EQ(e.UltimoIP, QStringLiteral("10.0.0.1"));
}

TEST(HousekeepingTest, MakesTheUpgradeResultDueAtTheTwentySecondTick) {
    EstadoGeral e;
    e.MonitorAtivo = true;
    e.EstadoUpgrade = UpgradeState::Waiting;
    e.ContUpgrade = 0;
    // Stopping one tick short pins the limit: at 21 the state must still be Waiting.
    for (int tick = 1; tick <= 21; ++tick) Timer3Timer(e);
    EXPECT_EQ(e.ContUpgrade, 21);
    EXPECT_EQ(e.EstadoUpgrade, UpgradeState::Waiting);
    Timer3Timer(e);
    EXPECT_EQ(e.ContUpgrade, 22);
    EXPECT_EQ(e.EstadoUpgrade, UpgradeState::ResultDue);
    for (int tick = 0; tick < 5; ++tick) Timer3Timer(e);
    EXPECT_EQ(e.ContUpgrade, 22);
    EXPECT_EQ(e.EstadoUpgrade, UpgradeState::ResultDue);
    EXPECT_EQ(e.ContPausa, 0);  // the list was never paused
}

TEST(HousekeepingTest, ACountAlreadyDueForcesStateTwoWhateverTheState) {
    EstadoGeral e;
    e.MonitorAtivo = true;
    e.EstadoUpgrade = UpgradeState::Idle;
    // The state follows from the count alone once it is 22, so one tick turns even Idle into
    // ResultDue without counting further.
    e.ContUpgrade = 22;
    Timer3Timer(e);
    EXPECT_EQ(e.EstadoUpgrade, UpgradeState::ResultDue);
    EXPECT_EQ(e.ContUpgrade, 22);
}

}  // namespace
}  // namespace zu

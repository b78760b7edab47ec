// The conversation with a terminal on a scripted link: a reply is waited for without keeping a
// processor busy.
#include <gtest/gtest.h>

#include "tests/support/FakeLink.h"
#include "zuconf/TerminalSession.h"

namespace zu::conf {
namespace {

using namespace std::chrono_literals;

// Waiting sleeps between two looks at the link instead of asking it back to back: a terminal
// that never answers costs a bounded number of looks however fast the machine (a reader that
// spins makes tens of thousands in the same time).
TEST(TerminalSession, WaitingForAReplyLooksAtTheLinkAtItsPaceOnly) {
    FakeLink link;
    SessionTiming timing;
    timing.replyBound = 300ms;
    timing.replyPoll = 5ms;
    TerminalSession session(link, timing);
    EXPECT_FALSE(session.readRecord(9).has_value());
    // The look before the request, one every 5 ms at most, and the last after the bound.
    EXPECT_LE(link.getStrCount(9), 300u / 5u + 3u);
    EXPECT_GE(link.getStrCount(9), 2u);

    // A reply in pieces, sent once the request is out, still comes whole.
    link.onCall([&link](const LinkCall& call) {
        if (call.op == "ZuGset")
            link.queueChunks(9, {std::string(100, 'a'), std::string(), std::string(100, 'b')});
    });
    timing.replyBound = 30s;  // the reply ends the wait, not the bound
    TerminalSession patient(link, timing);
    EXPECT_EQ(patient.readRecord(9), std::string(100, 'a') + std::string(100, 'b'));
}

}  // namespace
}  // namespace zu::conf

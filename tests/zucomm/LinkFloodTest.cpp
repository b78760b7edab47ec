// Floods of connections from other addresses: the link's descriptors stay within its places
// for connections without a slot, a newcomer from a quiet address still gets in, and the
// connected terminal keeps working.
#include <memory>
#include <vector>

#if defined(__linux__)
#include <filesystem>
#endif

#include "LinkFixture.h"

namespace zu::test {
namespace {

// Server::kMaxConnectionsWithoutSlot: connections waiting for a hello, or closing.
constexpr long kPlaces = 256;
// Descriptors the link may open besides those places and its slots' connections.
constexpr long kMargin = 8;

// The descriptors this process has open; -1 where the system does not tell.
long openDescriptors() {
#if defined(__linux__)
    long n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
#else
    return -1;
#endif
}

using Peers = std::vector<std::unique_ptr<TestPeer>>;

// How many of the peers the host has closed; each is looked at for a millisecond or two.
std::size_t closedByHost(Peers& peers) {
    std::size_t closed = 0;
    for (auto& peer : peers)
        if (peer->closedByHost() || peer->waitClosed(std::chrono::milliseconds(2))) ++closed;
    return closed;
}

class LinkFloodTest : public LinkTest {
protected:
    // Opens the link with terminal 7 from 127.0.0.1, there through the flood.
    void openWithTerminal() {
        open({.slots = "4", .helloMs = "60000"});
        ASSERT_EQ(join(m_terminal, 7), 0);
        m_before = openDescriptors();
    }

    // The link's descriptors opened since SetUp, not counting the attackers' own sockets.
    long linkDescriptorsBesides(const Peers& attackers) const {
        return openDescriptors() - m_before - static_cast<long>(attackers.size());
    }

    TestPeer m_terminal;
    long m_before = 0;
};

TEST_F(LinkFloodTest, RefusedConnectionsStayWithinThePlaces) {
    // Hellos for a number held from another address, from peers that never close: each is
    // refused, and the link closes its side at once or keeps it within its places.
    constexpr int kFlood = 400;
    openWithTerminal();
    Peers attackers;
    for (int i = 0; i < kFlood; ++i) {
        auto peer = std::make_unique<TestPeer>();
        ASSERT_TRUE(peer->connect(m_port, "127.0.0.2"));
        ASSERT_TRUE(peer->sendHello(7));
        ASSERT_EQ(refusal(*peer), 2);
        attackers.push_back(std::move(peer));
    }

    if (m_before >= 0) {
        EXPECT_LE(linkDescriptorsBesides(attackers), kPlaces + kMargin);
    }
    TestPeer newcomer;
    EXPECT_EQ(join(newcomer, 8, "127.0.0.3"), 1);
    EXPECT_TRUE(stillWorks(m_terminal, 7));
    EXPECT_TRUE(stillWorks(newcomer, 8));
}

TEST_F(LinkFloodTest, IdleConnectionsDoNotLockANewcomerOut) {
    struct Case {
        const char* name;
        std::vector<const char*> addresses;  // one connection from each, in turn
        int perAddress;
    };
    const Case cases[] = {
        {"one address", {"127.0.0.2"}, 300},
        {"three addresses", {"127.0.0.2", "127.0.0.3", "127.0.0.4"}, 100},
    };
    constexpr uint8_t newcomerNumber = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openWithTerminal();
        Peers attackers;
        for (int i = 0; i < c.perAddress; ++i) {
            for (const char* address : c.addresses) {
                auto peer = std::make_unique<TestPeer>();
                ASSERT_TRUE(peer->connect(m_port, address));
                attackers.push_back(std::move(peer));
            }
        }
        // Once the link has taken them all in, those past its places are closed.
        const std::size_t beyond = attackers.size() - static_cast<std::size_t>(kPlaces);
        // One look at every peer takes a while where the system's poll is coarse (Windows).
        ASSERT_TRUE(
            waitUntil([&] { return closedByHost(attackers) >= beyond; }, std::chrono::seconds(30)));
        EXPECT_EQ(closedByHost(attackers), beyond);
        if (m_before >= 0) {
            EXPECT_LE(linkDescriptorsBesides(attackers), kPlaces + kMargin);
        }

        // A terminal from a quiet address gets in: an idle connection gives way for it.
        TestPeer newcomer;
        ASSERT_EQ(join(newcomer, newcomerNumber, "127.0.0.1"), 1);
        EXPECT_EQ(closedByHost(attackers), beyond + 1);
        EXPECT_TRUE(stillWorks(m_terminal, 7));
        EXPECT_TRUE(stillWorks(newcomer, newcomerNumber));
        ZuClose();
    }
}

}  // namespace
}  // namespace zu::test

#pragma once

// zutftp's session and the emulator's write server over a simulated link: a fixed one-way delay,
// and losses and doubles chosen per datagram in each direction. One clock serves both ends and
// moves from event to event, so a run is exact and instant: the time a transfer took is the
// simulated time, and what each loss cost can be told to the microsecond.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "emulator/loader/TftpWriteServer.h"
#include "tools/zutftp/PutSession.h"

namespace zu::test {

struct LinkScript {
    std::chrono::microseconds oneWay{2500};
    // Whether a datagram is lost on its way; `copy` counts the earlier datagrams of the same
    // kind and number in that direction (DATA by block towards the server, ACK by block back).
    std::function<bool(const tftp::Packet& p, int copy)> loseUp = [](const tftp::Packet&, int) {
        return false;
    };
    std::function<bool(const tftp::Packet& p, int copy)> loseDown = [](const tftp::Packet&, int) {
        return false;
    };
    bool doubleDown = false;  // every datagram towards the client arrives twice
    // When set, each datagram sent and delivered, with the simulated time: where a run's time
    // went, for a case that takes longer than it should.
    std::ostream* trace = nullptr;
};

struct SimulatedRun {
    tftp::SessionState state = tftp::SessionState::Running;
    std::string stored;                    // what the server kept
    std::chrono::microseconds elapsed{0};  // from the request to the session's end
    uint64_t timeouts = 0, probes = 0, resends = 0;
    std::map<uint16_t, int> dataCopies;  // DATA packets the client sent, per block number
    uint64_t repairs = 0, repeatsCounted = 0, splitWindows = 0;
    // ACKs and OACKs the server sent: what a receiver slow to answer spends its time on.
    int answers = 0;
    int mostCopies() const;
    int dataSent() const;  // DATA packets the client sent in all
};

// The server's answer delay (ServerSettings::answerDelay) is played as its front end plays it:
// after each answer it reads nothing, and what arrives meanwhile waits in order.
//
// Uploads `file` with the session options (the clock is the simulation's) to a write server with
// the settings, over the scripted link; gives up after `limit` of simulated time.
SimulatedRun simulateUpload(const std::string& file, tftp::SessionOptions session,
                            emu::tftp::ServerSettings server, const LinkScript& link,
                            std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace zu::test

#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tftp/TftpPacket.h"

namespace zu::test {

// A TFTP write server on 127.0.0.1 (a port the system assigns) that follows a script: it grants,
// ignores or refuses options, loses chosen DATA packets or option acknowledgements, sends its
// ACKs twice or late. It receives like an RFC 7440 receiver: it acknowledges the last block of
// each window (or the file's last block), acknowledges the last block in order once when it sees
// a gap, and repeats its last answer when the client goes quiet. Each transfer answers from a
// port of its own; after an error (sent or received) it waits for the next request.
class ScriptedServer {
public:
    enum class OptionAnswer { Grant, Ignore, Refuse };

    struct Script {
        OptionAnswer options = OptionAnswer::Grant;
        uint16_t refusalCode = tftp::kOptionRefused;       // with Refuse: the ERROR's code
        std::size_t largestBlock = tftp::kMaxBlockSize;    // grants at most this blksize
        std::size_t largestWindow = tftp::kMaxWindowSize;  // grants at most this windowsize
        int lostOacks = 0;                                 // the first OACKs are never sent
        // Whether a DATA packet is lost; `copy` counts earlier arrivals of that block number.
        std::function<bool(uint16_t block, int copy)> loseData = [](uint16_t, int) {
            return false;
        };
        // Whether an ACK is lost; `copy` counts earlier ACKs of that block number.
        std::function<bool(uint16_t block, int copy)> loseAck = [](uint16_t, int) { return false; };
        bool ackTwice = false;
        std::chrono::milliseconds ackDelay{0};       // before every ACK: a slow server
        std::chrono::milliseconds quietResend{300};  // repeats its last answer after this silence
    };

    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    uint16_t port() const;
    void start();
    // Waits for the server to finish (a transfer completed, or nothing happened for seconds).
    void join();

    // Filled by the server thread; read them after join().
    std::string received;                  // the file, as stored
    std::vector<tftp::Packet> requests;    // every WRQ, in order (no payload)
    std::vector<uint16_t> errorsReceived;  // codes of ERROR packets from the client
    std::map<uint16_t, int> dataArrivals;  // DATA packets per block number, lost ones included
    std::size_t blockSize = 0;             // of the transfer that completed
    std::size_t windowSize = 0;
    int strayDatagrams = 0;  // packets from a wrong port, or DATA after the end

private:
    enum class Ending { Completed, Aborted, Silent };
    void serve();
    Ending transfer(const asio::ip::udp::endpoint& client, const tftp::Packet& request);
    std::optional<tftp::Bytes> receive(asio::ip::udp::socket& s, asio::ip::udp::endpoint& from,
                                       std::chrono::milliseconds timeout);

    Script m_script;
    asio::io_context m_io;
    asio::ip::udp::socket m_listen;
    std::thread m_thread;
};

}  // namespace zu::test

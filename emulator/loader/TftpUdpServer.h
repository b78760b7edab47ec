#pragma once

// The firmware-loading server on a UDP port: the TFTP write server driven by a small Asio
// front end on a thread of its own. Each accepted upload gets a fresh port of its own (its
// transfer ID, RFC 1350).
#include <cstdint>
#include <memory>
#include <string>

#include "emulator/loader/TftpWriteServer.h"

namespace zu::emu::tftp {

class TftpUdpServer {
public:
    // Listens on the IPv4 address and port (0: one the system picks). Throws
    // std::runtime_error with a message for the user when it cannot.
    TftpUdpServer(const std::string& address, uint16_t port, ServerSettings settings);
    ~TftpUdpServer();
    TftpUdpServer(const TftpUdpServer&) = delete;
    TftpUdpServer& operator=(const TftpUdpServer&) = delete;

    uint16_t port() const;
    // A copy of the transfer's state; any thread.
    TransferStatus status() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace zu::emu::tftp

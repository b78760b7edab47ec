/*
 * Runs in.tftpd as a child process and learns from outside when it is ready: start() picks a free
 * port, launches the server and polls until a bind of its own to that port is refused as in use. A
 * test asks skipReason() first and uses port() only after start() has returned true.
 */
#include "tests/support/TftpdServer.h"

#include <unistd.h>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <chrono>
#include <utility>

#include "tests/support/WaitUntil.h"

namespace zu::test {

namespace {

using udp = asio::ip::udp;

const auto kLoopback = asio::ip::make_address("127.0.0.1");

unsigned short freeUdpPort() {
    // Port 0 lets the system choose. The socket closes on return, so another process may claim the
    // number before the server does; start() therefore tries up to three times, each with a new
    // port.
    asio::io_context io;
    udp::socket s(io, udp::endpoint(kLoopback, 0));
    return s.local_endpoint().port();
}

bool portTaken(unsigned short port) {
    asio::io_context io;
    udp::socket s(io, udp::v4());
    std::error_code ec;
    s.bind(udp::endpoint(kLoopback, port), ec);
    return ec == asio::error::address_in_use;
}

}  // namespace

TftpdServer::TftpdServer(const std::filesystem::path& uploadDir, std::vector<std::string> extraArgs)
    : m_dir(uploadDir), m_extraArgs(std::move(extraArgs)) {}

TftpdServer::~TftpdServer() = default;

std::string TftpdServer::skipReason() {
    if (access(kProgram, X_OK) != 0) return std::string(kProgram) + " (tftpd-hpa) is not installed";
    if (geteuid() != 0) return "tftpd-hpa must run as root (it changes its root directory)";
    return {};
}

bool TftpdServer::start() {
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freeUdpPort();
        std::vector<std::string> args{
            "--foreground", "--address", "127.0.0.1:" + std::to_string(m_port),
            "--create",     "--secure",  "--user",
            "root"};
        args.insert(args.end(), m_extraArgs.begin(), m_extraArgs.end());
        // The folder follows all options, the extra ones included.
        args.push_back(m_dir.string());
        // Its output discarded: the children it starts for each transfer would hold pipes open.
        m_server = std::make_unique<ChildProcess>(kProgram, args, ChildProcess::Output::Discarded);
        if (waitUntil([this] { return portTaken(m_port); }, 5s)) return true;
        m_server.reset();
    }
    return false;
}

}  // namespace zu::test

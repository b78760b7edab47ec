#include "emulator/loader/TftpUdpServer.h"

#include <array>
#include <asio.hpp>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace zu::emu::tftp {

namespace {

using asio::ip::udp;

Endpoint toEndpoint(const udp::endpoint& e) { return {e.address().to_v4().to_uint(), e.port()}; }

udp::endpoint toAsio(const Endpoint& e) { return {asio::ip::address_v4(e.address), e.port}; }

constexpr size_t kDatagramLimit = 65536;
constexpr int kReceiveBuffer = 4 << 20;  // room for a whole window of large blocks

}  // namespace

struct TftpUdpServer::Impl {
    Impl(const std::string& address, uint16_t port, ServerSettings settings)
        : server(std::move(settings)), listen(io), transfer(io), timer(io) {
        asio::error_code error;
        bindAddress = asio::ip::make_address_v4(address, error);
        if (error) throw std::runtime_error("not an IPv4 address: '" + address + "'");
        listen.open(udp::v4());
        listen.bind({bindAddress, port}, error);
        if (error)
            throw std::runtime_error("cannot listen for TFTP on " + address + ":" +
                                     std::to_string(port) + ": " + error.message());
        boundPort = listen.local_endpoint().port();
        receiveListen();
        thread = std::thread([this] { io.run(); });
    }

    ~Impl() {
        asio::post(io, [this] {
            asio::error_code ignored;
            listen.close(ignored);
            transfer.close(ignored);
            timer.cancel();
        });
        thread.join();
    }

    void receiveListen() {
        listen.async_receive_from(
            asio::buffer(listenBuffer), listenFrom,
            [this](const asio::error_code& error, size_t size) {
                if (error == asio::error::operation_aborted || !listen.is_open()) return;
                if (!error)
                    send(server.onListenDatagram(toEndpoint(listenFrom),
                                                 {listenBuffer.data(), size}, Clock::now()));
                receiveListen();
            });
    }

    void receiveTransfer(uint64_t generation) {
        transfer.async_receive_from(
            asio::buffer(transferBuffer), transferFrom,
            [this, generation](const asio::error_code& error, size_t size) {
                // A socket replaced by a newer transfer's ends its own reads.
                if (error == asio::error::operation_aborted || generation != transferGeneration ||
                    !transfer.is_open())
                    return;
                if (!error)
                    send(server.onTransferDatagram(toEndpoint(transferFrom),
                                                   {transferBuffer.data(), size}, Clock::now()));
                receiveTransfer(generation);
            });
    }

    void openTransfer() {
        asio::error_code error;
        transfer.close(error);
        transfer.open(udp::v4(), error);
        if (!error) transfer.set_option(udp::socket::receive_buffer_size(kReceiveBuffer), error);
        if (!error) transfer.bind({bindAddress, 0}, error);
        ++transferGeneration;
        if (!error) receiveTransfer(transferGeneration);
    }

    void send(const std::vector<Outgoing>& out) {
        {
            // Before the answers go out: whoever hears one then reads this state or a later one.
            std::lock_guard lock(mutex);
            snapshot = server.status();
        }
        for (const Outgoing& o : out) {
            if (o.via == Via::NewTransfer) openTransfer();
            udp::socket& socket = o.via == Via::Listen ? listen : transfer;
            asio::error_code ignored;  // a lost datagram is what TFTP's resends are for
            if (socket.is_open())
                socket.send_to(asio::buffer(o.datagram), toAsio(o.to), 0, ignored);
        }
        // A terminal that plays a slow loader takes its time over each answer and reads nothing
        // meanwhile: what arrives waits in the socket's buffer.
        if (const auto busy = busyAfter(out, server.settings()); busy > Clock::duration::zero())
            std::this_thread::sleep_for(busy);
        armTimer();
    }

    // Each datagram moves the deadline a little later. Re-arming the timer for each one
    // costs two system calls, so a pending wait is kept when the new deadline is later: when
    // it fires early, the handler waits again for what is then due.
    void armTimer() {
        const auto deadline = server.deadline();
        if (!deadline) {
            if (armedFor) timer.cancel();
            armedFor.reset();
            return;
        }
        if (armedFor && *armedFor <= *deadline) return;
        armedFor = deadline;
        timer.expires_at(*deadline);
        timer.async_wait([this](const asio::error_code& error) {
            if (error == asio::error::operation_aborted) return;
            armedFor.reset();
            send(server.onTimer(Clock::now()));
        });
    }

    TftpWriteServer server;
    asio::io_context io;
    asio::ip::address_v4 bindAddress;
    udp::socket listen;
    udp::socket transfer;
    uint64_t transferGeneration = 0;
    asio::steady_timer timer;
    std::optional<Clock::time_point> armedFor;
    uint16_t boundPort = 0;
    std::array<uint8_t, kDatagramLimit> listenBuffer{};
    std::array<uint8_t, kDatagramLimit> transferBuffer{};
    udp::endpoint listenFrom;
    udp::endpoint transferFrom;
    mutable std::mutex mutex;
    TransferStatus snapshot;
    std::thread thread;
};

TftpUdpServer::TftpUdpServer(const std::string& address, uint16_t port, ServerSettings settings)
    : m_impl(std::make_unique<Impl>(address, port, std::move(settings))) {}

TftpUdpServer::~TftpUdpServer() = default;

uint16_t TftpUdpServer::port() const { return m_impl->boundPort; }

TransferStatus TftpUdpServer::status() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->snapshot;
}

}  // namespace zu::emu::tftp

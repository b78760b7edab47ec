/*
 * Opens and accepts sockets that child processes do not inherit. Where the system call takes
 * SOCK_CLOEXEC, the mark is set as the socket is created, so a child started by another thread at
 * that moment cannot get it; elsewhere the handle is marked right after. Failures to open or
 * accept come back in ec.
 */
#include "zucomm/NoInherit.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace zu::comm {

void makeNotInheritable(asio::ip::tcp::socket::native_handle_type handle) {
#if defined(_WIN32)
    const SOCKET socket = handle;  // Asio's handle type converts to the plain SOCKET
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
#else
    const int flags = ::fcntl(handle, F_GETFD);
    // F_SETFD replaces the whole flag set, so the flags just read are written back with the new
    // one.
    if (flags >= 0) ::fcntl(handle, F_SETFD, flags | FD_CLOEXEC);
#endif
}

void openNotInheritable(asio::ip::tcp::acceptor& acceptor, std::error_code& ec) {
#if defined(SOCK_CLOEXEC)
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ec = std::error_code(errno, asio::error::get_system_category());
        return;
    }
    acceptor.assign(asio::ip::tcp::v4(), fd, ec);
    // A failed assign has not taken the descriptor over, so it would leak without this close.
    if (ec) ::close(fd);
#else
    acceptor.open(asio::ip::tcp::v4(), ec);
    if (!ec) makeNotInheritable(acceptor.native_handle());
#endif
}

asio::ip::tcp::socket acceptNotInheritable(asio::ip::tcp::acceptor& acceptor, asio::io_context& io,
                                           std::error_code& ec) {
    asio::ip::tcp::socket socket(io);
#if defined(SOCK_CLOEXEC) && defined(__linux__)
    for (;;) {
        const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            socket.assign(asio::ip::tcp::v4(), fd, ec);
            if (ec) ::close(fd);
            return socket;
        }
        // A signal or a client that gave up while queued is no fault of the listener, so the next
        // connection is tried at once.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            ec = asio::error::would_block;
        else
            ec = std::error_code(errno, asio::error::get_system_category());
        return socket;
    }
#else
    acceptor.accept(socket, ec);
    if (!ec) makeNotInheritable(socket.native_handle());
    return socket;
#endif
}

}  // namespace zu::comm

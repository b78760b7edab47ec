// Sockets of the link stay out of child processes (the service tool starts the TFTP client
// while the link is open), whichever way the socket came to be.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "zucomm/NoInherit.h"

namespace zu::comm {
namespace {

using Handle = asio::ip::tcp::socket::native_handle_type;

bool inheritable(Handle handle) {
#if defined(_WIN32)
    const SOCKET socket = handle;
    DWORD flags = 0;
    EXPECT_TRUE(::GetHandleInformation(reinterpret_cast<HANDLE>(socket), &flags));
    return (flags & HANDLE_FLAG_INHERIT) != 0;
#else
    const int flags = ::fcntl(handle, F_GETFD);
    EXPECT_GE(flags, 0);
    return (flags & FD_CLOEXEC) == 0;
#endif
}

TEST(NoInherit, ListenerAcceptedAndMarkedSocketsAreNotInheritable) {
    asio::io_context io;
    std::error_code ec;
    asio::ip::tcp::acceptor listener(io);
    openNotInheritable(listener, ec);
    ASSERT_FALSE(ec) << ec.message();
    listener.bind({asio::ip::make_address_v4("127.0.0.1"), 0});
    listener.listen();

    asio::ip::tcp::socket client(io);
    client.connect(listener.local_endpoint());
    // An ordinary socket is inheritable, so the checks below can tell the two apart.
    ASSERT_TRUE(inheritable(client.native_handle()));

    asio::ip::tcp::socket accepted = acceptNotInheritable(listener, io, ec);
    ASSERT_FALSE(ec) << ec.message();
    makeNotInheritable(client.native_handle());

    const struct {
        const char* what;
        Handle handle;
    } cases[] = {
        {"listener", listener.native_handle()},
        {"accepted", accepted.native_handle()},
        {"marked afterwards", client.native_handle()},
    };
    for (const auto& c : cases) EXPECT_FALSE(inheritable(c.handle)) << c.what;
}

}  // namespace
}  // namespace zu::comm

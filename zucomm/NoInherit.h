#pragma once

#include <asio/ip/tcp.hpp>

namespace zu::comm {

// Keeps a socket out of child processes (the service tool starts the TFTP client while the
// link is open).
void makeNotInheritable(asio::ip::tcp::socket::native_handle_type handle);

// Opens the listening socket already marked not inheritable.
void openNotInheritable(asio::ip::tcp::acceptor& acceptor, std::error_code& ec);

// Takes one waiting connection, marked not inheritable from the start where the system
// allows it. Returns an open socket, or sets ec (would_block when none is waiting).
asio::ip::tcp::socket acceptNotInheritable(asio::ip::tcp::acceptor& acceptor, asio::io_context& io,
                                           std::error_code& ec);

}  // namespace zu::comm

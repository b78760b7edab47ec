#include "zuconf/LinkPort.h"

#include <asio.hpp>
#include <cstdlib>

#include "protocol/DecimalInRange.h"

namespace zu::conf {
namespace {

std::string setting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

}  // namespace

std::string whyLinkDidNotOpen() {
    const std::string portText = setting("ZUCOMM_PORT", "1001");
    const std::string bind = setting("ZUCOMM_BIND", "0.0.0.0");
    // The link's own rule for the port (zucomm/Settings.cpp).
    const auto port = proto::decimalInRange(portText, 0, 65535);
    if (!port) return "ZUCOMM_PORT=\"" + portText + "\" não é uma porta (0 a 65535).";
    asio::error_code error;
    const asio::ip::address_v4 address = asio::ip::make_address_v4(bind, error);
    if (error) return "ZUCOMM_BIND=\"" + bind + "\" não é um endereço IPv4.";

    const std::string where = bind + ":" + portText;
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io);
    const asio::ip::tcp::endpoint endpoint(address, static_cast<uint16_t>(*port));
    if (!probe.open(endpoint.protocol(), error)) probe.bind(endpoint, error);
    if (error == asio::error::address_in_use)
        return "a porta " + where +
               " já está em uso, talvez por um ZuProgramas com o sistema iniciado; feche-o "
               "ou use outra porta (ZUCOMM_PORT).";
    if (error == asio::error::access_denied)
        return "sem permissão para abrir a porta " + where +
               ": portas abaixo de 1024 pedem root (ou CAP_NET_BIND_SERVICE), ou a porta "
               "já está em uso; use ZUCOMM_PORT.";
    if (error == std::errc::address_not_available)
        return "o endereço " + bind + " (ZUCOMM_BIND) não é deste computador.";
    if (error) return "não foi possível escutar em " + where + ": " + error.message() + ".";
    return "não foi possível escutar em " + where + ".";
}

}  // namespace zu::conf

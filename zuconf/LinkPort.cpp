/*
 * Explains a failed link opening by repeating the attempt: it reads the link's own settings, binds
 * a throwaway socket to that address and port, and turns the resulting error into a sentence.
 */
#include "zuconf/LinkPort.h"

#include <asio.hpp>

#include "link/ListenSettings.h"

namespace zu::conf {

std::string whyLinkDidNotOpen() {
    // The settings as the link itself reads them: what it refuses is refused here.
    const ListenSettings listen = linkListenSettings();
    if (!listen.port) return "ZUCOMM_PORT=\"" + listen.portText + "\" não é uma porta (0 a 65535).";
    const std::string& bind = listen.bindText;
    if (!listen.bind) return "ZUCOMM_BIND=\"" + bind + "\" não é um endereço IPv4.";

    const std::string where = bind + ":" + listen.portText;
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io);
    asio::error_code error;
    const asio::ip::tcp::endpoint endpoint(*listen.bind, *listen.port);
    // The bind runs only if the open succeeded, so error holds the first failure. The probe closes
    // itself on return and gives the port back.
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
    // Reached when the probe did bind: the cause has passed or lies elsewhere, and only the
    // general sentence is left.
    return "não foi possível escutar em " + where + ".";
}

}  // namespace zu::conf

#include "tools/zutftp/PutClient.h"

#include <algorithm>
#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "cli/Utf8Path.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/time.h>
#endif

namespace zu::tftp {

namespace {

using Clock = std::chrono::steady_clock;

// A UDP socket with a receive that gives up after a time-out: in lock-step with a fast server
// every block waits for one answer, so the wait is one system call where it can be (a
// blocking recvfrom with SO_RCVTIMEO; WSAPoll then recvfrom on Windows). Running an Asio
// context with a timer for each answer cost a quarter of the time per block.
class TimedSocket {
public:
    explicit TimedSocket(const asio::ip::udp& protocol) : m_socket(m_io) {
        m_socket.open(protocol);
        m_socket.bind(Endpoint(protocol, 0));
    }

    void send(const Datagram& d) {
        std::error_code ec;  // a lost send is a lost packet: the time-out resends it
        m_socket.send_to(asio::buffer(d.bytes), d.to, 0, ec);
    }

    // Returns the datagram's size, or nothing when the time-out ran out first.
    std::optional<std::size_t> receive(Endpoint& from, Clock::duration timeout,
                                       std::error_code& ec) {
        ec.clear();
#ifdef _WIN32
        if (!readable(timeout)) return std::nullopt;
        const std::size_t n = m_socket.receive_from(asio::buffer(m_buffer), from, 0, ec);
        if (ec) return std::nullopt;
        return n;
#else
        // One blocking recvfrom bounded by the socket's receive time-out, which is set only when
        // it changes.
        if (!setReceiveTimeout(timeout, ec)) return std::nullopt;
        socklen_t length = static_cast<socklen_t>(from.capacity());
        const ssize_t n = ::recvfrom(m_socket.native_handle(), m_buffer.data(), m_buffer.size(), 0,
                                     from.data(), &length);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                ec = std::error_code(errno, std::system_category());
            return std::nullopt;
        }
        from.resize(length);
        return static_cast<std::size_t>(n);
#endif
    }

    std::span<const uint8_t> data(std::size_t n) const { return {m_buffer.data(), n}; }

private:
    static int wholeMilliseconds(Clock::duration timeout) {
        // Rounded up, so a remainder below one millisecond does not spin.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
        return static_cast<int>(std::clamp<long long>(ms, 1, 60LL * 60 * 1000));
    }

#ifdef _WIN32
    // Whether a datagram (or an error to report) waits, within the time-out.
    bool readable(Clock::duration timeout) {
        WSAPOLLFD p{};
        p.fd = m_socket.native_handle();
        p.events = POLLRDNORM;
        return ::WSAPoll(&p, 1, wholeMilliseconds(timeout)) > 0;
    }
#else
    bool setReceiveTimeout(Clock::duration timeout, std::error_code& ec) {
        const int ms = wholeMilliseconds(timeout);
        if (ms == m_receiveTimeoutMs) return true;
        timeval tv{};
        tv.tv_sec = ms / 1000;
        tv.tv_usec = static_cast<decltype(tv.tv_usec)>(ms % 1000) * 1000;
        if (::setsockopt(m_socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
            ec = std::error_code(errno, std::system_category());
            return false;
        }
        m_receiveTimeoutMs = ms;
        return true;
    }
    int m_receiveTimeoutMs = -1;
#endif

    asio::io_context m_io;
    asio::ip::udp::socket m_socket;
    std::array<uint8_t, 65536> m_buffer{};
};

// Windows reports an earlier datagram's ICMP "port unreachable" on the next receive; that is
// no reason to stop waiting for the answer.
bool isTransientReceiveError(const std::error_code& ec) {
    return ec == asio::error::connection_refused || ec == asio::error::connection_reset;
}

PutResult fromSession(const PutSession& session) {
    PutResult r;
    r.bytes = session.bytesAcknowledged();
    r.blockSize = session.blockSize();
    r.windowSize = session.windowSize();
    r.optionsGranted = session.optionsGranted();
    r.fellBack = session.fellBack();
    r.timeouts = session.timeouts();
    if (session.state() == SessionState::Succeeded) return r;
    r.kind = PutResult::Kind::Transfer;
    r.failure = session.failure();
    r.serverErrorCode = session.serverErrorCode();
    r.serverErrorText = session.serverErrorText();
    return r;
}

std::optional<Endpoint> resolve(const std::string& host, uint16_t port, std::string& detail) {
    std::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (!ec) return Endpoint(address, port);
    asio::io_context io;
    asio::ip::udp::resolver resolver(io);
    const auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec || results.empty()) {
        detail = ec ? ec.message() : std::string("nenhum endereço");
        return std::nullopt;
    }
    for (const auto& entry : results)
        if (entry.endpoint().address().is_v4()) return entry.endpoint();
    return results.begin()->endpoint();
}

// The usual reasons a local file cannot be read, in Portuguese; any other keeps the system's
// text after the Portuguese.
std::string localErrorLine(const PutResult& r, const std::string& localPath) {
    const std::string quoted = "\"" + localPath + "\"";
    const std::error_code& e = r.localError;
    if (e == std::errc::no_such_file_or_directory)
        return "Erro: arquivo local não encontrado: " + quoted;
    if (e == std::errc::permission_denied || e == std::errc::operation_not_permitted)
        return "Erro: sem permissão para ler o arquivo local " + quoted;
    if (e == std::errc::is_a_directory) return "Erro: " + quoted + " é uma pasta, não um arquivo";
    if (e == std::errc::io_error) return "Erro: falha de leitura do arquivo local " + quoted;
    return "Erro: não foi possível ler o arquivo local " + quoted + ": " + r.detail;
}

// The meaning of the standard TFTP error codes (RFC 1350, RFC 2347), before the server's text.
std::string serverErrorName(uint16_t code) {
    switch (code) {
        case kNotDefined:
            return " (não definido)";
        case kFileNotFound:
            return " (arquivo não encontrado)";
        case kAccessViolation:
            return " (acesso negado)";
        case kDiskFull:
            return " (disco cheio)";
        case kIllegalOperation:
            return " (operação ilegal)";
        case kUnknownTransferId:
            return " (transferência desconhecida)";
        case kFileExists:
            return " (arquivo já existe)";
        case kNoSuchUser:
            return " (usuário desconhecido)";
        case kOptionRefused:
            return " (opções recusadas)";
        default:
            return {};
    }
}

std::string formatSeconds(std::chrono::duration<double> d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", d.count());
    return text;
}

}  // namespace

std::string remoteNameOf(const std::string& localPath) {
    return cli::utf8Of(cli::pathFromUtf8(localPath).filename());
}

namespace {

// The file to send, open for reading, and its size when the system can tell it (offered in
// tsize and shown as the total).
struct LocalFile {
    std::ifstream stream;
    std::optional<uint64_t> size;
};

// Opens the file to send; when it cannot, says why in the result and gives nothing.
std::optional<LocalFile> openLocalFile(const std::string& localPath, PutResult& result) {
    std::error_code fsError;
    const std::filesystem::path path = cli::pathFromUtf8(localPath);
    if (localPath.empty() || !std::filesystem::exists(path, fsError)) {
        result.kind = fsError && fsError != std::errc::no_such_file_or_directory
                          ? PutResult::Kind::LocalUnreadable
                          : PutResult::Kind::LocalMissing;
        result.localError = fsError;
        result.detail = fsError.message();
        return std::nullopt;
    }
    if (std::filesystem::is_directory(path, fsError)) {
        result.kind = PutResult::Kind::LocalUnreadable;
        result.localError = std::make_error_code(std::errc::is_a_directory);
        result.detail = result.localError.message();
        return std::nullopt;
    }
    LocalFile file{std::ifstream(path, std::ios::binary), std::nullopt};
    if (!file.stream) {
        const int err = errno;
        result.kind = PutResult::Kind::LocalUnreadable;
        result.localError = std::error_code(err ? err : EACCES, std::generic_category());
        result.detail = result.localError.message();
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(path, fsError);
    if (!fsError) file.size = size;
    return file;
}

// The lines that tell, once each, what the server agreed to: options refused, then the
// block and window sizes in use.
class SessionNotes {
public:
    void update(const PutSession& session, ProgressSink& progress) {
        if (session.fellBack() && !m_fellBack) {
            m_fellBack = true;
            progress.note("zutftp: opções recusadas, enviando sem opções (RFC 1350)");
        }
        if (session.blockSize() != 0 && !m_described) {
            m_described = true;
            progress.note("zutftp: blocos de " + std::to_string(session.blockSize()) +
                          " bytes, janela de " + std::to_string(session.windowSize()) +
                          (session.windowSize() == 1 ? " bloco" : " blocos"));
        }
    }

private:
    bool m_described = false;
    bool m_fellBack = false;
};

// Runs the write session to its end over a UDP socket: sends what it asks, waits for an answer
// until its next deadline, and hands it what arrives. The elapsed time is the caller's.
PutResult transfer(const Endpoint& server, const std::string& localPath, LocalFile& file,
                   const ClientOptions& options, ProgressSink& progress) {
    PutResult result;
    try {
        auto socket = std::make_unique<TimedSocket>(server.protocol());
        SessionOptions sessionOptions;
        sessionOptions.maxRetries = options.retries;
        sessionOptions.timeout = options.timeout;
        if (options.offerOptions)
            sessionOptions.offer = OptionOffer{options.blockSize, options.windowSize, file.size};
        PutSession session(server, remoteNameOf(localPath), file.stream, sessionOptions);
        auto act = [&](const Reaction& r) {
            for (const auto& d : r.send) socket->send(d);
            if (!r.sendFromNewPort.empty()) {
                socket = std::make_unique<TimedSocket>(server.protocol());
                for (const auto& d : r.sendFromNewPort) socket->send(d);
            }
        };

        progress.note("zutftp: enviando " + localPath + " para " + server.address().to_string() +
                      ':' + std::to_string(server.port()));
        progress.begin(file.size.value_or(0));
        act(session.start());
        SessionNotes notes;
        while (session.state() == SessionState::Running) {
            notes.update(session, progress);
            progress.advance(session.bytesAcknowledged());
            const auto now = Clock::now();
            const auto due = session.deadline().value_or(now);
            if (now >= due) {
                const auto timeouts = session.timeouts();
                act(session.onTimer());
                // A loss now and then is repaired at once; a line is worth it when the server
                // stays silent.
                if (session.state() == SessionState::Running && session.timeouts() != timeouts &&
                    session.retries() >= 2)
                    progress.note("zutftp: sem resposta, reenviando");
                continue;
            }
            Endpoint from;
            std::error_code ec;
            const auto got = socket->receive(from, due - now, ec);
            if (got) {
                act(session.onDatagram(from, socket->data(*got)));
            } else if (ec && !isTransientReceiveError(ec)) {
                result.kind = PutResult::Kind::Network;
                result.detail = ec.message();
                result.bytes = session.bytesAcknowledged();
                return result;
            }
        }
        progress.advance(session.bytesAcknowledged());
        result = fromSession(session);
        if (session.state() == SessionState::Failed && session.failure() == Failure::LocalRead) {
            result.localError = std::make_error_code(std::errc::io_error);
            result.detail = result.localError.message();
        }
    } catch (const std::system_error& e) {
        result.kind = PutResult::Kind::Network;
        result.detail = e.code().message();
    }
    return result;
}

}  // namespace

PutResult putFile(const std::string& host, const std::string& localPath,
                  const ClientOptions& options, ProgressSink& progress) {
    PutResult result;
    const auto started = Clock::now();
    auto file = openLocalFile(localPath, result);
    if (!file) return result;
    const auto server = resolve(host, options.port, result.detail);
    if (!server) {
        result.kind = PutResult::Kind::BadAddress;
        return result;
    }
    result = transfer(*server, localPath, *file, options, progress);
    result.elapsed = Clock::now() - started;
    return result;
}

PutResult putFile(const std::string& host, const std::string& localPath,
                  const ClientOptions& options, std::ostream& progress) {
    ProgressPrinter printer(progress, false);
    return putFile(host, localPath, options, printer);
}

std::string outcomeLine(const PutResult& r, const std::string& host, const std::string& localPath) {
    using Kind = PutResult::Kind;
    switch (r.kind) {
        case Kind::Sent:
            return "Enviado com sucesso: " + std::to_string(r.bytes) + " bytes em " +
                   formatSeconds(r.elapsed) + " s";
        case Kind::LocalMissing:
            return "Erro: arquivo local não encontrado: \"" + localPath + "\"";
        case Kind::LocalUnreadable:
            return localErrorLine(r, localPath);
        case Kind::BadAddress:
            return "Erro: endereço inválido \"" + host + "\": " + r.detail;
        case Kind::Network:
            return "Erro de rede: " + r.detail;
        case Kind::Transfer:
            break;
    }
    switch (r.failure) {
        case Failure::NoAnswer:
            return "Erro: sem resposta do servidor " + host + " (tempo esgotado)";
        case Failure::Stalled:
            return "Erro: o servidor " + host + " parou de responder após " +
                   std::to_string(r.bytes) + " bytes";
        case Failure::ServerError:
            return "Erro do servidor " + host + ": código " + std::to_string(r.serverErrorCode) +
                   serverErrorName(r.serverErrorCode) + ": " + r.serverErrorText;
        case Failure::LocalRead:
            return "Erro: falha de leitura do arquivo local \"" + localPath + "\" após " +
                   std::to_string(r.bytes) + " bytes";
        case Failure::Protocol:
            return "Erro: resposta inválida do servidor " + host;
        case Failure::None:
            break;
    }
    return "Erro: falha desconhecida";
}

}  // namespace zu::tftp

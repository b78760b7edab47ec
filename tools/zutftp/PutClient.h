#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <system_error>

#include "tools/zutftp/ProgressPrinter.h"
#include "tools/zutftp/PutSession.h"

namespace zu::tftp {

// There is no bound on the whole transfer: one that makes progress goes on to the end, however
// slow; it gives up only after `retries` resends in a row that got no new acknowledgement.
struct ClientOptions {
    uint16_t port = 69;                       // the server's request port
    std::chrono::milliseconds timeout{1000};  // wait for one answer before a resend
    int retries = 5;                          // resends without progress before giving up
    bool offerOptions = true;                 // blksize, tsize and windowsize in the request
    std::size_t blockSize = OptionOffer{}.blockSize;  // offered; 512 when the server ignores it
    uint16_t windowSize = OptionOffer{}.windowSize;   // offered
};

// How a put ended, with what the first output line needs.
struct PutResult {
    enum class Kind {
        Sent,
        LocalMissing,     // no such local file
        LocalUnreadable,  // it exists but cannot be opened or read
        BadAddress,       // the address names no host
        Network,          // the socket could not be opened or used
        Transfer,         // the session failed: see failure
    };
    Kind kind = Kind::Sent;
    Failure failure = Failure::None;
    uint16_t serverErrorCode = 0;
    std::string serverErrorText;
    std::error_code localError;  // LocalUnreadable: why the file could not be read
    std::string detail;          // the system's error text for LocalUnreadable, BadAddress, Network
    uint64_t bytes = 0;          // acknowledged by the server
    std::size_t blockSize = 0;   // as agreed with the server; 0 when it never answered
    std::size_t windowSize = 0;  // as agreed with the server; 0 when it never answered
    bool optionsGranted = false;  // the server answered the options with an OACK
    bool fellBack = false;        // options refused: sent again as a plain RFC 1350 request
    uint64_t timeouts = 0;        // waits for an answer that ran out (each resent a window)
    std::chrono::duration<double> elapsed{0};
};

// Uploads localPath to host (numeric address or name) under the file's base name, reporting
// progress to the sink.
PutResult putFile(const std::string& host, const std::string& localPath,
                  const ClientOptions& options, ProgressSink& progress);

// The same, with plain progress lines written to a stream.
PutResult putFile(const std::string& host, const std::string& localPath,
                  const ClientOptions& options, std::ostream& progress);

// The first output line: the outcome, in Portuguese from start to end. The usual local file
// errors (not found, permission denied, a folder, a read error) are told in Portuguese; any
// other error keeps the system's or the server's own text after the Portuguese.
std::string outcomeLine(const PutResult& result, const std::string& host,
                        const std::string& localPath);

// The remote file name: the local path's last component.
std::string remoteNameOf(const std::string& localPath);

}  // namespace zu::tftp

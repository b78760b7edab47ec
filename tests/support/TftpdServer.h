#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace zu::test {

// Debian's tftpd-hpa serving one upload folder on 127.0.0.1 at a free port, for as long as
// the object lives. It needs root (it changes its root directory); skipReason() says why it
// cannot run here, empty when it can.
class TftpdServer {
public:
    static constexpr const char* kProgram = "/usr/sbin/in.tftpd";

    // extraArgs go to in.tftpd as well, e.g. {"--blocksize", "1024"}.
    explicit TftpdServer(const std::filesystem::path& uploadDir,
                         std::vector<std::string> extraArgs = {});
    ~TftpdServer();
    TftpdServer(const TftpdServer&) = delete;
    TftpdServer& operator=(const TftpdServer&) = delete;

    static std::string skipReason();

    // Starts the server; false when it did not bind its port within a few seconds.
    bool start();
    unsigned short port() const { return m_port; }

private:
    std::filesystem::path m_dir;
    std::vector<std::string> m_extraArgs;
    unsigned short m_port = 0;
    std::unique_ptr<ChildProcess> m_server;
};

}  // namespace zu::test

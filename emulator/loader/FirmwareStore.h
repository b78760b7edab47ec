#pragma once

// Where a received firmware image goes: the one file named on the command line, or memory.
// The name the client asks for is never used as a path.
#include <mutex>
#include <optional>
#include <string>

#include "tftp/TftpPacket.h"

namespace zu::emu::tftp {

using zu::tftp::Bytes;

class FirmwareStore {
public:
    // An empty path keeps the image in memory.
    explicit FirmwareStore(std::string path = {}) : m_path(std::move(path)) {}

    // Keeps a complete image (replacing the last one); returns why it could not, or "".
    std::string keep(Bytes image);
    // The last image kept in memory (nothing in file mode or before the first upload).
    std::optional<Bytes> image() const;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    mutable std::mutex m_mutex;
    std::optional<Bytes> m_image;
};

}  // namespace zu::emu::tftp

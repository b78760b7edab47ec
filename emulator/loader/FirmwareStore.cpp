#include "emulator/loader/FirmwareStore.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace zu::emu::tftp {

std::string FirmwareStore::keep(Bytes image) {
    if (m_path.empty()) {
        std::lock_guard lock(m_mutex);
        m_image = std::move(image);
        return {};
    }
    std::ofstream file(m_path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    if (file) file.close();
    if (!file) return "Cannot write the image file: " + std::string(std::strerror(errno));
    return {};
}

std::optional<Bytes> FirmwareStore::image() const {
    std::lock_guard lock(m_mutex);
    return m_image;
}

}  // namespace zu::emu::tftp

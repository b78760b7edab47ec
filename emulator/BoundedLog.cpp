#include "emulator/BoundedLog.h"

namespace zu::emu {

void BoundedLog::append(std::string_view bytes) {
    m_total += bytes.size();
    if (bytes.size() >= m_limit) {
        m_bytes.assign(bytes.substr(bytes.size() - m_limit));
        return;
    }
    m_bytes.append(bytes);
    // Trim in chunks (a quarter of the limit) so a stream of single bytes does not move
    // the whole log each time.
    if (m_bytes.size() > m_limit) {
        const size_t slack = m_limit / 4;
        m_bytes.erase(0, m_bytes.size() - m_limit + slack);
    }
}

}  // namespace zu::emu

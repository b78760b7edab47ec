#include "protocol/WriteQueue.h"

#include <utility>

namespace zu::proto {

WriteQueue::Push WriteQueue::push(std::vector<uint8_t> frames) {
    if (frames.empty()) return Push::Ignored;
    if (m_bytes > m_bound) return Push::Overflow;
    m_bytes += frames.size();
    m_frames.push_back(std::move(frames));
    return m_frames.size() == 1 ? Push::StartWrite : Push::Queued;
}

bool WriteQueue::written() {
    m_bytes -= m_frames.front().size();
    m_frames.pop_front();
    return !m_frames.empty();
}

void WriteQueue::clear() {
    m_frames.clear();
    m_bytes = 0;
}

}  // namespace zu::proto

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace zu {

class Link;
struct EstadoGeral;

// How long a configuration request waits for a complete reply.
inline constexpr std::chrono::milliseconds kDefaultReplyBound{5000};

// Asks a terminal for its configuration record and collects the reply in BufResposta:
// the hand-over fields are prepared, bytes the terminal sent before the request are taken
// and dropped, a reply reader started, ZuGset sent, and the calling
// thread waits (handling no events) until the reader has collected a complete reply or
// the bound runs out. The reader has ended when this returns.
// terminalNumber reads VCon through the integer field conversion; when it throws, nothing
// has been started or sent. Returns true when the reply is complete.
// A pause above zero makes the reader and the wait sleep that long between two looks instead
// of testing back to back, as the configuration tab does.
bool requestConfiguration(EstadoGeral& estado, Link& link,
                          const std::function<int32_t()>& terminalNumber,
                          std::chrono::milliseconds bound = kDefaultReplyBound,
                          std::chrono::microseconds pause = std::chrono::microseconds::zero());

}  // namespace zu

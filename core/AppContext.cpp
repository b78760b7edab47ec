#include "core/AppContext.h"

#include <chrono>
#include <thread>

#include "core/IntConv.h"

namespace zu {

int32_t terminalNumber(const AppContext& ctx) {
    return StrToInt(ctx.terminalText ? ctx.terminalText() : QString());
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace zu

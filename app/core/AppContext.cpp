#include "app/core/AppContext.h"

#include <QLineEdit>
#include <chrono>
#include <thread>

#include "app/core/IntConv.h"

namespace zu {

int32_t terminalNumber(const AppContext& ctx) { return StrToInt(ctx.VCon->text()); }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace zu

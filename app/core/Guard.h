#pragma once

#include <functional>

#include "app/core/Messages.h"

namespace zu {

// Runs a handler or timer slot and turns any failure escaping it into the error box, so no
// exception unwinds through Qt's event loop. The program then goes on.
void guarded(MessageSink& messages, const std::function<void()>& handler);

}  // namespace zu

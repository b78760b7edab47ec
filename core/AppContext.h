#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "core/EstadoGeral.h"
#include "core/Messages.h"
#include "link/Link.h"

class QTimer;

namespace zu {

// What a tab's handlers reach beyond their own controls: the shared state, the link, the
// message boxes, the window's timers, what tab 1 shares with the others, and the platform
// services a test replaces. The main window owns everything it points to and wires the
// callbacks; no tab holds another tab's controls.
struct AppContext {
    EstadoGeral& estado;
    Link& link;
    MessageSink& messages;

    // The window's timers.
    QTimer* Timer1 = nullptr;  // 50 ms key poll
    QTimer* Timer2 = nullptr;  // 1 s terminal list refresh
    QTimer* Timer3 = nullptr;  // 1 s housekeeping tick
    QTimer* Timer4 = nullptr;  // 1 s firmware result check

    // Tab 1's shared controls, as the main window wires them.
    std::function<QString()> terminalText;    // VCon: the terminal every command addresses
    std::function<void()> clearTerminalList;  // LBStatus: a save empties it
    std::function<void()> clearKeyList;       // MMteclas: the stop path empties it

    // Closes the main window (its close event closes the link).
    std::function<void()> closeMainWindow;
    // Blocks the event thread for some milliseconds; tests replace it.
    std::function<void(int)> pauseMs;
};

// The text of VCon through the integer field conversion; throws UserError on failure.
int32_t terminalNumber(const AppContext& ctx);

// Sleeps the calling thread (the default of AppContext::pauseMs).
void sleepMs(int ms);

}  // namespace zu

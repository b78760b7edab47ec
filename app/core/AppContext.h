#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>

#include "app/core/EstadoGeral.h"
#include "app/core/Messages.h"
#include "link/Link.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTimer;

namespace zu {

// What a tab's handlers reach beyond their own controls: the shared state, the link, the
// message boxes, the few controls that another tab touches, the window's timers and the
// platform services a test replaces. The main window owns everything it points to.
struct AppContext {
    EstadoGeral& estado;
    Link& link;
    MessageSink& messages;

    // Shared controls of tab 1, set when tab 1 is built.
    QLineEdit* VCon = nullptr;         // terminal number every command addresses
    QListWidget* LBStatus = nullptr;   // connected-terminal list (a save empties it)
    QPlainTextEdit* MMteclas = nullptr;  // key list (the stop path empties it)

    // The window's timers.
    QTimer* Timer1 = nullptr;  // 50 ms key poll
    QTimer* Timer2 = nullptr;  // 1 s terminal list refresh
    QTimer* Timer3 = nullptr;  // 1 s housekeeping tick
    QTimer* Timer4 = nullptr;  // 1 s firmware result check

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

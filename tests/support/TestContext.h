#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/AppContext.h"
#include "tests/support/Child.h"
#include "tests/support/FakeLink.h"
#include "tests/support/RecordingMessageSink.h"

namespace zu::test {

// Everything a tab's handlers need, with the recording fake link and message sink:
// a window-less parent, stand-ins for tab 1's shared controls, the four timers (never
// started; tests fire them with fire()) and a pause that only records its length.
// The context's callbacks for tab 1's controls reach them the way the main window does:
// the real control of that name when tab 1's panel is built under `window`, else the
// stand-in.
struct TestContext {
    TestContext();

    EstadoGeral estado;
    FakeLink link;
    RecordingMessageSink messages;
    QWidget window;    // parent of the tab under test
    QWidget standIns;  // parent of the stand-ins, so findChild on `window` never sees them
    QLineEdit* VCon;
    QListWidget* LBStatus;
    QPlainTextEdit* MMteclas;
    QTimer timer1, timer2, timer3, timer4;
    std::vector<int> pauses;  // every pauseMs(ms) call
    int closeCalls = 0;       // every closeMainWindow() call
    AppContext ctx;
};

// Runs what a timer's tick runs: the handler wired to its timeout, under its guard.
void fire(QTimer& timer);

}  // namespace zu::test

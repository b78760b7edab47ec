#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/core/AppContext.h"
#include "link/FakeLink.h"

namespace zu::test {

// Everything a tab's handlers need, with the recording fake link and message sink:
// a window-less parent, the shared controls of tab 1, the four timers (never started)
// and a pause that only records its length.
struct TestContext {
    TestContext();

    EstadoGeral estado;
    FakeLink link;
    RecordingMessageSink messages;
    QWidget window;  // parent of the shared controls and of the tab under test
    QLineEdit* VCon;
    QListWidget* LBStatus;
    QPlainTextEdit* MMteclas;
    QTimer timer1, timer2, timer3, timer4;
    std::vector<int> pauses;  // every pauseMs(ms) call
    int closeCalls = 0;       // every closeMainWindow() call
    AppContext ctx;
};

}  // namespace zu::test

/*
 * Wires an AppContext to recorders and idle timers, so that handlers can run with no main window
 * and no real pauses. The callbacks write into the TestContext that holds them, and fire() takes
 * the place of the event loop's timer ticks.
 */
#include "tests/support/TestContext.h"

namespace zu::test {
namespace {

template <class W>
W* shared(const QWidget& window, const char* name, W* standIn) {
    // Looked up on every call, so a panel built or destroyed after the context was set up is still
    // handled.
    W* real = window.findChild<W*>(QString::fromLatin1(name));
    return real ? real : standIn;
}

}  // namespace

TestContext::TestContext()
    : VCon(new QLineEdit(&standIns)),
      LBStatus(new QListWidget(&standIns)),
      MMteclas(new QPlainTextEdit(&standIns)),
      ctx{estado, link, messages} {
    VCon->setObjectName("VCon");
    LBStatus->setObjectName("LBStatus");
    MMteclas->setObjectName("MMteclas");
    ctx.terminalText = [this] { return shared(window, "VCon", VCon)->text(); };
    ctx.clearTerminalList = [this] { shared(window, "LBStatus", LBStatus)->clear(); };
    ctx.clearKeyList = [this] { shared(window, "MMteclas", MMteclas)->clear(); };
    ctx.Timer1 = &timer1;
    ctx.Timer2 = &timer2;
    ctx.Timer3 = &timer3;
    ctx.Timer4 = &timer4;
    ctx.closeMainWindow = [this] { ++closeCalls; };
    ctx.pauseMs = [this](int ms) { pauses.push_back(ms); };
}

void fire(QTimer& timer) {
    // timeout() is a private signal: emitted through the meta-object, as the timer does.
    if (!QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection))
        qFatal("fire: %s has no timeout signal", qPrintable(timer.objectName()));
}

}  // namespace zu::test

#include "tests/support/TestContext.h"

namespace zu::test {

TestContext::TestContext()
    : VCon(new QLineEdit(&window)),
      LBStatus(new QListWidget(&window)),
      MMteclas(new QPlainTextEdit(&window)),
      ctx{estado, link, messages} {
    VCon->setObjectName("VCon");
    LBStatus->setObjectName("LBStatus");
    MMteclas->setObjectName("MMteclas");
    ctx.VCon = VCon;
    ctx.LBStatus = LBStatus;
    ctx.MMteclas = MMteclas;
    ctx.Timer1 = &timer1;
    ctx.Timer2 = &timer2;
    ctx.Timer3 = &timer3;
    ctx.Timer4 = &timer4;
    ctx.closeMainWindow = [this] { ++closeCalls; };
    ctx.pauseMs = [this](int ms) { pauses.push_back(ms); };
}

}  // namespace zu::test

#include "console/ConsoleTab.h"

#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "app/core/Guard.h"
#include "console/DisplayPanel.h"
#include "console/InterfacePanel.h"
#include "console/KeyPanel.h"
#include "console/LinkPanel.h"
#include "ui/DefaultButton.h"
#include "ui/TabOrder.h"

namespace zu {

ConsoleTab::ConsoleTab(QWidget* tabSheet, AppContext& ctx) : QObject(tabSheet), m_ctx(ctx) {
    // First: the other panels read ctx.VCon.
    m_linkPanel = new LinkPanel(tabSheet, ctx);
    m_keyPanel = new KeyPanel(tabSheet, ctx);
    new DisplayPanel(tabSheet, ctx);
    new InterfacePanel(tabSheet, ctx);

    if (ctx.Timer1) {
        connect(ctx.Timer1, &QTimer::timeout, this,
                [this] { guarded(m_ctx.messages, [this] { m_keyPanel->Timer1OnTimer(); }); });
    }

    if (ctx.Timer2) {
        connect(ctx.Timer2, &QTimer::timeout, this,
                [this] { guarded(m_ctx.messages, [this] { m_linkPanel->Timer2OnTimer(); }); });
    }

    ui::chainTabOrder(tabSheet, {"GBdadosTerm", "GBLeDados", "GBEnviaTxt", "GBbalaca",
                                 "GBAciona", "GBDisplay", "GBCursor", "GBTermConec"});
    // After every panel exists: the filter watches the controls present now.
    ui::DefaultButton::install(tabSheet, m_linkPanel->startButton());
}

}  // namespace zu

#include "console/ConsoleTab.h"

#include <QPushButton>
#include <QWidget>

#include "console/DisplayPanel.h"
#include "console/InterfacePanel.h"
#include "console/KeyPanel.h"
#include "console/LinkPanel.h"
#include "ui/DefaultButton.h"
#include "ui/TabOrder.h"

namespace zu {

ConsoleTab::ConsoleTab(QWidget* tabSheet, AppContext& ctx)
    : QObject(tabSheet),
      m_linkPanel(new LinkPanel(tabSheet, ctx)),
      m_keyPanel(new KeyPanel(tabSheet, ctx)) {
    new DisplayPanel(tabSheet, ctx);
    new InterfacePanel(tabSheet, ctx);

    ui::chainTabOrder(tabSheet, {"GBdadosTerm", "GBLeDados", "GBEnviaTxt", "GBbalaca", "GBAciona",
                                 "GBDisplay", "GBCursor", "GBTermConec"});
    // After every panel exists: the filter watches the controls present now.
    ui::DefaultButton::install(tabSheet, m_linkPanel->defaultButton());
}

QString ConsoleTab::terminalText() const { return m_linkPanel->terminalText(); }

void ConsoleTab::clearTerminalList() { m_linkPanel->clearTerminalList(); }

void ConsoleTab::clearKeyList() { m_keyPanel->clearKeyList(); }

}  // namespace zu

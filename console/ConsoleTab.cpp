#include "console/ConsoleTab.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "console/DisplayPanel.h"
#include "console/InterfacePanel.h"
#include "console/KeyPanel.h"
#include "console/LinkPanel.h"
#include "ui/DefaultButton.h"
#include "ui/TabOrder.h"

namespace zu {

ConsoleTab::ConsoleTab(QWidget* tabSheet, AppContext& ctx) : QObject(tabSheet) {
    new LinkPanel(tabSheet, ctx);
    new KeyPanel(tabSheet, ctx);
    new DisplayPanel(tabSheet, ctx);
    new InterfacePanel(tabSheet, ctx);
    m_vCon = tabSheet->findChild<QLineEdit*>("VCon");
    m_lbStatus = tabSheet->findChild<QListWidget*>("LBStatus");
    m_mmTeclas = tabSheet->findChild<QPlainTextEdit*>("MMteclas");

    ui::chainTabOrder(tabSheet, {"GBdadosTerm", "GBLeDados", "GBEnviaTxt", "GBbalaca", "GBAciona",
                                 "GBDisplay", "GBCursor", "GBTermConec"});
    // After every panel exists: the filter watches the controls present now.
    ui::DefaultButton::install(tabSheet, tabSheet->findChild<QPushButton*>("BtIniciar"));
}

QString ConsoleTab::terminalText() const { return m_vCon->text(); }

void ConsoleTab::clearTerminalList() { m_lbStatus->clear(); }

void ConsoleTab::clearKeyList() { m_mmTeclas->clear(); }

}  // namespace zu

#pragma once

#include <QObject>
#include <QString>

#include "core/AppContext.h"

class QWidget;

namespace zu {

class KeyPanel;
class LinkPanel;

// Tab 1, "Programa de Teste": builds the console's panels on the tab sheet, makes BtIniciar
// the tab's default button and sets the tab order. What the other tabs use of it (the
// terminal number, emptying its lists) it offers here, for the main window to wire.
class ConsoleTab final : public QObject {
public:
    ConsoleTab(QWidget* tabSheet, AppContext& ctx);

    QString terminalText() const;  // VCon's text
    void clearTerminalList();      // empties LBStatus
    void clearKeyList();           // empties MMteclas

private:
    LinkPanel* m_linkPanel;
    KeyPanel* m_keyPanel;
};

}  // namespace zu

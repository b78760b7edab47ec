#pragma once

#include <QObject>

#include "app/core/AppContext.h"

class QWidget;

namespace zu {

class KeyPanel;
class LinkPanel;

// Tab 1, "Programa de Teste": builds the console's panels on the tab sheet, wires the list
// refresh to Timer2, makes BtIniciar the tab's default button and sets the tab order.
class ConsoleTab final : public QObject {
public:
    ConsoleTab(QWidget* tabSheet, AppContext& ctx);

    LinkPanel* linkPanel() const { return m_linkPanel; }

private:
    AppContext& m_ctx;
    LinkPanel* m_linkPanel = nullptr;
    KeyPanel* m_keyPanel = nullptr;
};

}  // namespace zu

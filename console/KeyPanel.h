#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "core/AppContext.h"
#include "core/KeyListLine.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace zu {

// "Dados enviados pelo Terminal": the key list MMteclas, the echo switch and the
// 50 ms key poll that fills the list from every slot of the link.
class KeyPanel final : public QObject {
public:
    // Builds the group box and its controls on the tab page; Timer1 ticks the poll.
    KeyPanel(QWidget* parent, AppContext& ctx);

    // Tick of Timer1: one ZuIDInfo and one ZuGet per slot, echo and list each key.
    // A terminal-number text that fails conversion ends the tick (the keys taken before it
    // stay listed) with the error box; ticks that come while that box is open are skipped,
    // so boxes never pile up.
    void Timer1OnTimer();
    // "Limpa Lista": empties the key list.
    void Button1Click();
    // Empties the key list MMteclas (also for the rest of the window).
    void clearKeyList();

private:
    AppContext& m_ctx;
    QGroupBox* m_gbLeDados;
    QCheckBox* m_cbEcoa;
    QPlainTextEdit* m_mmTeclas;
    QPushButton* m_button1;
    LineBreakGlyphs m_lineBreaks;
};

}  // namespace zu

#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "app/core/AppContext.h"
#include "console/LineBreakGlyphs.h"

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
    // Builds the group box and its controls on the tab page and sets ctx.MMteclas.
    KeyPanel(QWidget* parent, AppContext& ctx);

    // Tick of Timer1: one ZuIDInfo and one ZuGet per slot, echo and list each key.
    // A terminal-number text that fails conversion ends the tick with the error box;
    // ticks that come while that box is open are skipped, so boxes never pile up.
    void Timer1OnTimer();
    // "Limpa Lista": empties the key list.
    void Button1Click();

    // One key-list line: the key's character, " - chr(", the code, ") - Term.:", the text.
    QString keyListLine(uint8_t code, const QString& terminalText) const;
    // The character a key code shows as in the list: its Windows-1252 character, except
    // LF and CR, which show as stand-ins that the list's font draws.
    QChar keyListChar(uint8_t code) const;

    QGroupBox* GBLeDados;
    QCheckBox* CBecoa;
    QPlainTextEdit* MMteclas;
    QPushButton* Button1;

private:
    void pollSlots();

    AppContext& m_ctx;
    LineBreakGlyphs m_lineBreaks;
    bool m_errorBoxOpen = false;
};

}  // namespace zu

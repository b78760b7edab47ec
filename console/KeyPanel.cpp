#include "console/KeyPanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <string>

#include "console/KeyListEdit.h"
#include "console/LineBreakGlyphs.h"
#include "core/Guard.h"
#include "core/IntConv.h"
#include "core/KeyListLine.h"
#include "core/Win1252.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"

namespace zu {

namespace {
// The selection keeps its highlight while another control has the focus.
void keepSelectionVisible(QWidget* edit) {
    QPalette palette = edit->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    edit->setPalette(palette);
}

// The terminal number of a slot text, low 8 bits. The link gives plain decimal text, read
// here without building a QString (the poll runs over up to 255 slots 20 times a second);
// nine digits always fit in 32 bits, so this equals the integer field conversion. Every
// other form goes through that conversion, which also reports a failure.
uint8_t terminalOfSlotText(const std::string& text) {
    if (!text.empty() && text.size() <= 9) {
        uint32_t value = 0;
        bool digitsOnly = true;
        for (char c : text) {
            if (c < '0' || c > '9') {
                digitsOnly = false;
                break;
            }
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (digitsOnly) return static_cast<uint8_t>(value);
    }
    return static_cast<uint8_t>(StrToInt(fromWin1252(text)));
}

}  // namespace

KeyPanel::KeyPanel(QWidget* parent, AppContext& ctx) : QObject(parent), m_ctx(ctx) {
    m_gbLeDados = ui::makeGroupBox(parent, "GBLeDados", "Dados enviados pelo Terminal",
                                   QRect(19, 213, 384, 116), ui::msSansSerif(11, true),
                                   /*flat=*/true);

    // Created in focus order: CBecoa, MMteclas, Button1.
    m_cbEcoa = new QCheckBox("Ecoa no Display", m_gbLeDados);
    m_cbEcoa->setObjectName("CBecoa");
    m_cbEcoa->setGeometry(253, 71, 105, 17);
    m_cbEcoa->setFont(ui::msSansSerif(11));
    m_cbEcoa->setChecked(true);

    m_mmTeclas = new KeyListEdit(m_gbLeDados);
    m_mmTeclas->setObjectName("MMteclas");
    m_mmTeclas->setGeometry(3, 16, 230, 91);
    m_mmTeclas->setFont(ui::msSansSerif(12));
    m_mmTeclas->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_mmTeclas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_mmTeclas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::setTextColor(m_mmTeclas, Qt::red);
    keepSelectionVisible(m_mmTeclas);
    m_lineBreaks = lineBreakGlyphs(m_mmTeclas->font());

    m_button1 = ui::makeButton(m_gbLeDados, "Button1", "Limpa Lista", QRect(252, 32, 99, 25),
                               ui::msSansSerif(13, true));
    wire(m_button1, &QPushButton::clicked, this, m_ctx.messages, [this] { Button1Click(); });
    if (m_ctx.Timer1) {
        wire(
            m_ctx.Timer1, &QTimer::timeout, this, m_ctx.messages, [this] { Timer1OnTimer(); },
            WhileErrorShown::Skip);
    }
}

void KeyPanel::Timer1OnTimer() {
    Link& link = m_ctx.link;
    const unsigned slotCount = m_ctx.estado.NTerm;
    // The tick's lines go into the list in one append, which costs about as much as one
    // line: a list of tens of thousands of lines with many terminals typing stays fast.
    // Nothing runs between the slots, so nobody sees the list before the tick ends.
    QStringList lines;
    auto listLines = [&] {
        if (!lines.isEmpty()) m_mmTeclas->appendPlainText(lines.join(u'\n'));
    };
    // A free slot is polled with the terminal number of the slot before it.
    uint8_t terminal = 0;
    try {
        for (unsigned slot = 0; slot < slotCount; ++slot) {
            const std::string id = link.ZuIDInfo(static_cast<uint8_t>(slot));
            if (!id.empty()) terminal = terminalOfSlotText(id);
            const uint8_t key = link.ZuGet(terminal);
            if (key == 0) continue;
            if (m_cbEcoa->isChecked()) link.ZuExibirCaracter(terminal, key);
            lines << keyListLine(key, fromWin1252(id), m_lineBreaks);
        }
    } catch (...) {
        listLines();  // the keys taken before the failure stay listed
        throw;
    }
    listLines();
}

void KeyPanel::Button1Click() { clearKeyList(); }

void KeyPanel::clearKeyList() { m_mmTeclas->clear(); }

}  // namespace zu

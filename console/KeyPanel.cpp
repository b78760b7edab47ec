#include "console/KeyPanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPalette>
#include <QPushButton>
#include <QStringList>
#include <string>

#include "app/core/Guard.h"
#include "app/core/IntConv.h"
#include "app/core/UserError.h"
#include "app/core/Win1252.h"
#include "console/KeyListEdit.h"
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
    GBLeDados = ui::makeGroupBox(parent, "GBLeDados", "Dados enviados pelo Terminal",
                                 QRect(19, 213, 384, 116), ui::msSansSerif(11, true),
                                 /*flat=*/true);

    // Created in focus order: CBecoa, MMteclas, Button1.
    CBecoa = new QCheckBox("Ecoa no Display", GBLeDados);
    CBecoa->setObjectName("CBecoa");
    CBecoa->setGeometry(253, 71, 105, 17);
    CBecoa->setFont(ui::msSansSerif(11));
    CBecoa->setChecked(true);

    MMteclas = new KeyListEdit(GBLeDados);
    MMteclas->setObjectName("MMteclas");
    MMteclas->setGeometry(3, 16, 230, 91);
    MMteclas->setFont(ui::msSansSerif(12));
    MMteclas->setLineWrapMode(QPlainTextEdit::NoWrap);
    MMteclas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MMteclas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::setTextColor(MMteclas, Qt::red);
    keepSelectionVisible(MMteclas);
    m_lineBreaks = lineBreakGlyphs(MMteclas->font());
    ctx.MMteclas = MMteclas;

    Button1 = ui::makeButton(GBLeDados, "Button1", "Limpa Lista", QRect(252, 32, 99, 25),
                             ui::msSansSerif(13, true));
    connect(Button1, &QPushButton::clicked, this,
            [this] { guarded(m_ctx.messages, [this] { Button1Click(); }); });
}

void KeyPanel::Timer1OnTimer() {
    // The error box runs its own event loop and this timer keeps ticking inside it.
    if (m_errorBoxOpen) return;
    try {
        pollSlots();
    } catch (const UserError& e) {
        m_errorBoxOpen = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_errorBoxOpen};
        m_ctx.messages.showError(e.text());
    }
}

void KeyPanel::pollSlots() {
    Link& link = m_ctx.link;
    const unsigned slotCount = m_ctx.estado.NTerm;
    // The tick's lines go into the list in one append, which costs about as much as one
    // line: a list of tens of thousands of lines with many terminals typing stays fast.
    // Nothing runs between the slots, so nobody sees the list before the tick ends.
    QStringList lines;
    auto listLines = [&] {
        if (!lines.isEmpty()) MMteclas->appendPlainText(lines.join(u'\n'));
    };
    // A free slot is polled with the terminal number of the slot before it.
    uint8_t terminal = 0;
    try {
        for (unsigned slot = 0; slot < slotCount; ++slot) {
            const std::string id = link.ZuIDInfo(static_cast<uint8_t>(slot));
            if (!id.empty()) terminal = terminalOfSlotText(id);
            const uint8_t key = link.ZuGet(terminal);
            if (key == 0) continue;
            if (CBecoa->isChecked()) link.ZuExibirCaracter(terminal, key);
            lines << keyListLine(key, fromWin1252(id));
        }
    } catch (...) {
        listLines();  // the keys taken before the failure stay listed
        throw;
    }
    listLines();
}

void KeyPanel::Button1Click() { MMteclas->clear(); }

QChar KeyPanel::keyListChar(uint8_t code) const {
    // LF and CR would start a new line in the list.
    if (code == 10) return m_lineBreaks.lf;
    if (code == 13) return m_lineBreaks.cr;
    return win1252Char(code);
}

QString KeyPanel::keyListLine(uint8_t code, const QString& terminalText) const {
    return keyListChar(code) + QStringLiteral(" - chr(") + QString::number(code) +
           QStringLiteral(") - Term.:") + terminalText;
}

}  // namespace zu

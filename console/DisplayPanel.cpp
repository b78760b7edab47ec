#include "console/DisplayPanel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "app/core/Guard.h"
#include "app/core/IntConv.h"
#include "app/core/Win1252.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"

namespace zu {

const QString DisplayPanel::kLinhaMessage =
    QStringLiteral("Valor válido lido \"Linha\" deve estar no intervalo entre 1 e 8 !! ");
const QString DisplayPanel::kColunaMessage =
    QStringLiteral("Valor válido lido \"Coluna\" deve estar no intervalo entre 1 e 40 !! ");

namespace {

// The window's font, for controls that do not set their own.
QFont windowFont() { return ui::msSansSerif(8); }

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    QLabel* l = ui::makeLabel(parent, name, text, geometry.x(), geometry.y(), windowFont());
    l->resize(geometry.size());
    return l;
}

// Red text, no length limit.
QLineEdit* edit(QWidget* parent, const char* name, const QString& text, QRect geometry,
                const QFont& font) {
    QLineEdit* e = ui::makeEdit(parent, name, geometry, font, Qt::red, text);
    e->setMaxLength(std::numeric_limits<int>::max());
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    return ui::makeButton(parent, name, text, geometry, windowFont());
}

}  // namespace

DisplayPanel::DisplayPanel(QWidget* parent, AppContext& ctx) : QObject(parent), m_ctx(ctx) {
    GBDisplay = ui::makeGroupBox(parent, "GBDisplay", "Enviar para o Display ",
                                 QRect(406, 213, 386, 117), ui::msSansSerif(8, true));
    Label11 = label(GBDisplay, "Label11", "Dados:", QRect(41, 32, 34, 13));
    VDadoDisplay = edit(GBDisplay, "VDadoDisplay", "Teste Envio Dado", QRect(81, 27, 182, 21),
                        windowFont());
    BtEnviaDisplay = button(GBDisplay, "BtEnviaDisplay", "Enviar", QRect(268, 25, 75, 24));
    BtLimpaDisplay =
        button(GBDisplay, "BtLimpaDisplay", "Limpar Display", QRect(125, 66, 124, 28));

    GBCursor = ui::makeGroupBox(parent, "GBCursor", "Cursor ", QRect(406, 330, 386, 61),
                                ui::msSansSerif(8, true));
    Label7 = label(GBCursor, "Label7", "Linha:", QRect(73, 27, 29, 13));
    Label10 = label(GBCursor, "Label10", "Coluna:", QRect(137, 27, 36, 13));
    // Created in the focus order of the box: BtPosiciona, VColuna, VLinha.
    BtPosiciona = button(GBCursor, "BtPosiciona", "Posiciona", QRect(219, 17, 86, 28));
    VColuna = edit(GBCursor, "VColuna", "1", QRect(179, 20, 23, 25), ui::comicSans(12));
    VLinha = edit(GBCursor, "VLinha", "1", QRect(108, 20, 23, 25), ui::comicSans(12));
    QWidget::setTabOrder(BtPosiciona, VColuna);
    QWidget::setTabOrder(VColuna, VLinha);

    auto wire = [this](QPushButton* b, void (DisplayPanel::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { guarded(m_ctx.messages, [this, handler] { (this->*handler)(); }); });
    };
    wire(BtEnviaDisplay, &DisplayPanel::BtEnviaDisplayClick);
    wire(BtLimpaDisplay, &DisplayPanel::BtLimpaDisplayClick);
    wire(BtPosiciona, &DisplayPanel::BtPosicionaClick);
}

void DisplayPanel::BtEnviaDisplayClick() {
    const int32_t terminal = terminalNumber(m_ctx);
    m_ctx.link.ZuExibirTexto(terminal, toWin1252(VDadoDisplay->text()));
}

void DisplayPanel::BtLimpaDisplayClick() { m_ctx.link.ZuApagarTela(terminalNumber(m_ctx)); }

void DisplayPanel::checkRange(QLineEdit* field, int32_t last, const QString& message) {
    if (field->text().isEmpty()) field->setText(QStringLiteral("1"));
    const int32_t value = StrToInt(field->text());
    if (value < 1 || value > last) {
        field->setText(QStringLiteral("1"));
        m_ctx.messages.showMessage(message);
    }
}

void DisplayPanel::BtPosicionaClick() {
    checkRange(VLinha, 8, kLinhaMessage);
    checkRange(VColuna, 40, kColunaMessage);
    // Read afresh after the messages: the fields hold what the user now sees.
    const int32_t column = StrToInt(VColuna->text());
    const int32_t line = StrToInt(VLinha->text());
    const int32_t terminal = terminalNumber(m_ctx);
    // 64-bit so that a field changed behind the messages cannot overflow.
    m_ctx.link.ZuPosicao(terminal, static_cast<int32_t>(int64_t{line} - 1),
                         static_cast<int32_t>(int64_t{column} - 1));
}

}  // namespace zu

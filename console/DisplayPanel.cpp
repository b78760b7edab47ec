#include "console/DisplayPanel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "core/Guard.h"
#include "core/IntConv.h"
#include "core/Win1252.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"

namespace zu {

const QString DisplayPanel::kLinhaMessage =
    QStringLiteral("Valor válido lido \"Linha\" deve estar no intervalo entre 1 e 8 !! ");
const QString DisplayPanel::kColunaMessage =
    QStringLiteral("Valor válido lido \"Coluna\" deve estar no intervalo entre 1 e 40 !! ");

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    QLabel* l = ui::makeLabel(parent, name, text, geometry.x(), geometry.y(), ui::windowFont());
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
    return ui::makeButton(parent, name, text, geometry, ui::windowFont());
}

}  // namespace

DisplayPanel::DisplayPanel(QWidget* parent, AppContext& ctx) : QObject(parent), m_ctx(ctx) {
    QGroupBox* gbDisplay = ui::makeGroupBox(parent, "GBDisplay", "Enviar para o Display ",
                                            QRect(406, 213, 386, 117), ui::msSansSerif(8, true));
    label(gbDisplay, "Label11", "Dados:", QRect(41, 32, 34, 13));
    m_vDadoDisplay = edit(gbDisplay, "VDadoDisplay", "Teste Envio Dado", QRect(81, 27, 182, 21),
                          ui::windowFont());
    QPushButton* btEnviaDisplay =
        button(gbDisplay, "BtEnviaDisplay", "Enviar", QRect(268, 25, 75, 24));
    QPushButton* btLimpaDisplay =
        button(gbDisplay, "BtLimpaDisplay", "Limpar Display", QRect(125, 66, 124, 28));

    QGroupBox* gbCursor = ui::makeGroupBox(parent, "GBCursor", "Cursor ", QRect(406, 330, 386, 61),
                                           ui::msSansSerif(8, true));
    label(gbCursor, "Label7", "Linha:", QRect(73, 27, 29, 13));
    label(gbCursor, "Label10", "Coluna:", QRect(137, 27, 36, 13));
    // Created in the focus order of the box: BtPosiciona, m_vColuna, VLinha.
    QPushButton* btPosiciona = button(gbCursor, "BtPosiciona", "Posiciona", QRect(219, 17, 86, 28));
    m_vColuna = edit(gbCursor, "VColuna", "1", QRect(179, 20, 23, 25), ui::comicSans(12));
    m_vLinha = edit(gbCursor, "VLinha", "1", QRect(108, 20, 23, 25), ui::comicSans(12));
    QWidget::setTabOrder(btPosiciona, m_vColuna);
    QWidget::setTabOrder(m_vColuna, m_vLinha);

    wire(btEnviaDisplay, &QPushButton::clicked, this, m_ctx.messages,
         [this] { BtEnviaDisplayClick(); });
    wire(btLimpaDisplay, &QPushButton::clicked, this, m_ctx.messages,
         [this] { BtLimpaDisplayClick(); });
    wire(btPosiciona, &QPushButton::clicked, this, m_ctx.messages, [this] { BtPosicionaClick(); });
}

void DisplayPanel::BtEnviaDisplayClick() {
    const int32_t terminal = terminalNumber(m_ctx);
    m_ctx.link.ZuExibirTexto(terminal, toWin1252(m_vDadoDisplay->text()));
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
    checkRange(m_vLinha, 8, kLinhaMessage);
    checkRange(m_vColuna, 40, kColunaMessage);
    // Read afresh after the messages: the fields hold what the user now sees.
    const int32_t column = StrToInt(m_vColuna->text());
    const int32_t line = StrToInt(m_vLinha->text());
    const int32_t terminal = terminalNumber(m_ctx);
    // 64-bit so that a field changed behind the messages cannot overflow.
    m_ctx.link.ZuPosicao(terminal, static_cast<int32_t>(int64_t{line} - 1),
                         static_cast<int32_t>(int64_t{column} - 1));
}

}  // namespace zu

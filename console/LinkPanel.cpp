#include "console/LinkPanel.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "core/Guard.h"
#include "core/Win1252.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"

namespace zu {
namespace {

const QString kIniciar = QStringLiteral("Iniciar Sistema");
const QString kSair = QStringLiteral("Sair Sistema");
const QColor kValueRed(Qt::red);
const QColor kListGreen(0, 255, 128);

void enable(QTimer* timer) {
    if (timer && !timer->isActive()) timer->start();
}

}  // namespace

LinkPanel::LinkPanel(QWidget* parent, AppContext& ctx) : QObject(parent), m_ctx(ctx) {
    buildDadosTerm(parent);
    buildTermConec(parent);
    wire(m_btIniciar, &QPushButton::clicked, this, m_ctx.messages, [this] { BtIniciarClick(); });
    if (m_ctx.Timer2)
        wire(m_ctx.Timer2, &QTimer::timeout, this, m_ctx.messages, [this] { Timer2OnTimer(); });
}

void LinkPanel::buildDadosTerm(QWidget* parent) {
    using namespace ui;
    m_gbDadosTerm = makeGroupBox(parent, "GBdadosTerm", QStringLiteral("Dados do Terminal"),
                                 QRect(19, 89, 384, 125), msSansSerif(13, true));
    makeLabel(m_gbDadosTerm, "Label3",
              QStringLiteral("Numero do Microterminal a se comunicar  TM="), 11, 26,
              msSansSerif(12));
    // Creation order is the tab order inside the box: VPorta, VCon, BtIniciar.
    makeLabel(m_gbDadosTerm, "Label1", QStringLiteral("Porta:"), 297, 25, msSansSerif(12));
    m_vPorta = makeEdit(m_gbDadosTerm, "VPorta", QRect(331, 20, 46, 25), comicSans(12), kValueRed,
                        QStringLiteral("1001"));
    m_vCon = makeEdit(m_gbDadosTerm, "VCon", QRect(237, 21, 30, 25), comicSans(12), kValueRed);
    m_btIniciar = makeButton(m_gbDadosTerm, "BtIniciar", kIniciar, QRect(124, 71, 128, 32),
                             msSansSerif(13, true));
    m_btIniciar->setDefault(true);
}

void LinkPanel::buildTermConec(QWidget* parent) {
    using namespace ui;
    m_gbTermConec =
        makeGroupBox(parent, "GBTermConec", QStringLiteral("Lista de Terminais Conectados"),
                     QRect(405, 91, 386, 123), msSansSerif(11, true));
    makeLabel(m_gbTermConec, "Label2", QStringLiteral("Conexões Ativas:"), 281, 38,
              msSansSerif(12));
    // Creation order is the tab order inside the box: VConexao, LBStatus.
    m_vConexao = makeEdit(m_gbTermConec, "VConexao", QRect(294, 57, 57, 25), comicSans(12),
                          kValueRed, QStringLiteral("0"));
    m_vConexao->setReadOnly(true);
    m_lbStatus = new QListWidget(m_gbTermConec);
    m_lbStatus->setObjectName("LBStatus");
    m_lbStatus->setGeometry(6, 16, 246, 97);
    m_lbStatus->setFont(msSansSerif(11, true));
    setTextColor(m_lbStatus, kListGreen);
}

void LinkPanel::BtIniciarClick() {
    enable(m_ctx.Timer1);
    enable(m_ctx.Timer2);
    m_ctx.estado.TermAutoSel = false;
    m_ctx.estado.MonitorAtivo = true;
    if (m_btIniciar->text() == kIniciar) {
        startLink();
    } else {
        stopLink();
    }
}

void LinkPanel::startLink() {
    // The caption says "started" even when opening fails: the next press ends the program.
    m_btIniciar->setText(kSair);
    if (m_ctx.link.ConfigZu(0, 0) == 0) {
        m_ctx.messages.showMessage(QStringLiteral("ERRO abertura dll"));
        return;
    }
    m_ctx.estado.NTerm = m_ctx.link.ZuNterm();
}

void LinkPanel::stopLink() {
    m_lbStatus->clear();
    if (m_ctx.clearKeyList) m_ctx.clearKeyList();
    m_ctx.link.ZuClose();
    // Blocks the event thread on purpose: no tick or click runs between the two closes.
    if (m_ctx.pauseMs) m_ctx.pauseMs(50);
    m_btIniciar->setText(kIniciar);
    // The window's close event closes the link a second time and the program ends.
    if (m_ctx.closeMainWindow) m_ctx.closeMainWindow();
}

QString LinkPanel::terminalText() const { return m_vCon->text(); }

void LinkPanel::clearTerminalList() { m_lbStatus->clear(); }

QPushButton* LinkPanel::defaultButton() const { return m_btIniciar; }

void LinkPanel::Timer2OnTimer() { StatusAtualiza(); }

void LinkPanel::StatusAtualiza() {
    EstadoGeral& estado = m_ctx.estado;
    m_lbStatus->clear();
    estado.UltimoIP.clear();
    estado.UltimoID.clear();
    if (!estado.MonitorAtivo) return;

    Link& link = m_ctx.link;
    for (int i = 0; i < estado.NTerm; ++i) {
        const auto slot = static_cast<uint8_t>(i);
        estado.UltimoIP = fromWin1252(link.ZuIPInfo(slot));
        estado.UltimoID = fromWin1252(link.ZuIDInfo(slot));
        if (!estado.UltimoIP.isEmpty()) {
            m_lbStatus->addItem(estado.UltimoIP + QStringLiteral("    TM") + estado.UltimoID);
        }
        // The lowest slot with a terminal number fills VCon, once per press of BtIniciar.
        if (!estado.TermAutoSel && !estado.UltimoID.isEmpty()) {
            estado.TermAutoSel = true;
            m_vCon->setText(estado.UltimoID);
            m_vPorta->setText(fromWin1252(link.ZuPorta()));
        }
    }
    m_vConexao->setText(fromWin1252(link.ZuATVInfo()));
}

}  // namespace zu

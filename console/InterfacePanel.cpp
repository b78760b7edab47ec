#include "console/InterfacePanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>
#include <string>

#include "core/Guard.h"
#include "core/Win1252.h"
#include "protocol/TerminalContract.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/RadioGroup.h"

namespace zu {

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;

void sendByte(Link& link, int32_t terminal, char byte) {
    link.ZuSerial(terminal, std::string_view(&byte, 1), 1);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    return ui::makeButton(parent, name, text, geometry, ui::windowFont());
}

}  // namespace

InterfacePanel::InterfacePanel(QWidget* parent, AppContext& ctx) : QObject(parent), m_ctx(ctx) {
    QGroupBox* gbEnviaTxt = ui::makeGroupBox(parent, "GBEnviaTxt", "Enviar Texto para Interface ",
                                             QRect(19, 330, 385, 131), ui::msSansSerif(8, true));

    m_rgInterface = new ui::RadioGroup("Interface ", {"Serial", "Paralela"}, 3, gbEnviaTxt);
    m_rgInterface->setObjectName("RGInterface");
    m_rgInterface->setFont(ui::windowFont());
    m_rgInterface->setItemFont(ui::windowFont());
    m_rgInterface->setGeometry(7, 18, 367, 41);
    m_rgInterface->setItemIndex(0);

    QLabel* label12 = ui::makeLabel(gbEnviaTxt, "Label12", "Mensagem:", 25, 73, ui::windowFont());
    label12->resize(55, 13);

    m_vMsgInterface = ui::makeEdit(gbEnviaTxt, "VMsgInterface", QRect(83, 74, 178, 25),
                                   ui::comicSans(12), Qt::red, "Teste Envio Interface");
    m_vMsgInterface->setMaxLength(std::numeric_limits<int>::max());

    QPushButton* btEnviaTxt = button(gbEnviaTxt, "BtEnviaTxt", "Enviar", QRect(265, 74, 75, 25));

    m_cbAutofeed = new QCheckBox("CR+LF", gbEnviaTxt);
    m_cbAutofeed->setObjectName("CBautofeed");
    m_cbAutofeed->setGeometry(319, 104, 62, 17);
    m_cbAutofeed->setFont(ui::windowFont());
    m_cbAutofeed->setChecked(true);

    // " Balança Serial" comes before " Acionamento " in the tab's focus order.
    QGroupBox* gbBalanca = ui::makeGroupBox(parent, "GBbalaca", " Balança Serial",
                                            QRect(661, 398, 132, 63), ui::msSansSerif(8, true));
    QPushButton* btTesteBal = button(gbBalanca, "BtTesteBal", "Testar", QRect(10, 24, 113, 29));
    btTesteBal->setDefault(true);

    QGroupBox* gbAciona = ui::makeGroupBox(parent, "GBAciona", " Acionamento ",
                                           QRect(406, 398, 134, 63), ui::msSansSerif(8, true));
    m_btEscreveAciona = button(gbAciona, "BtEscreveAciona", "Testar", QRect(10, 24, 113, 29));
    m_btEscreveAciona->setDefault(true);

    wire(btEnviaTxt, &QPushButton::clicked, this, m_ctx.messages, [this] { BtEnviaTxtClick(); });
    wire(m_btEscreveAciona, &QPushButton::clicked, this, m_ctx.messages,
         [this] { BtEscreveAcionaClick(); });
    wire(btTesteBal, &QPushButton::clicked, this, m_ctx.messages, [this] { BtTesteBalClick(); });
}

void InterfacePanel::BtEnviaTxtClick() {
    Link& link = m_ctx.link;
    const int32_t terminal = terminalNumber(m_ctx);
    const std::string text = toWin1252(m_vMsgInterface->text());
    const auto n = static_cast<int32_t>(text.size());
    if (m_rgInterface->itemIndex() == 0) {
        link.ZuAbreSerial(terminal, 0);
        link.ZuSerial(terminal, text, n);
        link.ZuFechaSerial(terminal, 0);
        if (m_cbAutofeed->isChecked()) {
            link.ZuAbreSerial(terminal, 0);
            sendByte(link, terminal, kCR);
            sendByte(link, terminal, kLF);
            link.ZuFechaSerial(terminal, 0);
        }
    } else {
        for (char byte : text) link.ZuPrint(terminal, static_cast<uint8_t>(byte));
        // The parallel line end goes through the serial operation, "CR+LF" or not.
        sendByte(link, terminal, kCR);
        sendByte(link, terminal, kLF);
    }
}

void InterfacePanel::BtEscreveAcionaClick() {
    const int32_t terminal = terminalNumber(m_ctx);
    if (m_btEscreveAciona->text() == QStringLiteral("Teste Aciona")) {
        m_btEscreveAciona->setText(QStringLiteral("Desaciona"));
        m_ctx.link.ZuAciona(terminal, proto::kActuationOff);
    } else {
        m_btEscreveAciona->setText(QStringLiteral("Teste Aciona"));
        m_ctx.link.ZuAciona(terminal, proto::kActuationOn);
    }
}

void InterfacePanel::BtTesteBalClick() {
    sendByte(m_ctx.link, terminalNumber(m_ctx), static_cast<char>(proto::kScaleQuery));
}

}  // namespace zu

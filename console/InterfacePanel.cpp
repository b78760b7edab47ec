#include "console/InterfacePanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>
#include <string>

#include "app/core/Guard.h"
#include "app/core/Win1252.h"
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

// The window's font, for controls that do not set their own.
QFont windowFont() { return ui::msSansSerif(8); }

QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    return ui::makeButton(parent, name, text, geometry, windowFont());
}

}  // namespace

InterfacePanel::InterfacePanel(QWidget* parent, AppContext& ctx)
    : QObject(parent), m_ctx(ctx) {
    GBEnviaTxt = ui::makeGroupBox(parent, "GBEnviaTxt", "Enviar Texto para Interface ",
                                  QRect(19, 330, 385, 131), ui::msSansSerif(8, true));

    RGInterface = new ui::RadioGroup("Interface ", {"Serial", "Paralela"}, 3, GBEnviaTxt);
    RGInterface->setObjectName("RGInterface");
    RGInterface->setFont(windowFont());
    RGInterface->setItemFont(windowFont());
    RGInterface->setGeometry(7, 18, 367, 41);
    RGInterface->setItemIndex(0);

    Label12 = ui::makeLabel(GBEnviaTxt, "Label12", "Mensagem:", 25, 73, windowFont());
    Label12->resize(55, 13);

    VMsgInterface = ui::makeEdit(GBEnviaTxt, "VMsgInterface", QRect(83, 74, 178, 25),
                                 ui::comicSans(12), Qt::red, "Teste Envio Interface");
    VMsgInterface->setMaxLength(std::numeric_limits<int>::max());

    BtEnviaTxt = button(GBEnviaTxt, "BtEnviaTxt", "Enviar", QRect(265, 74, 75, 25));

    CBautofeed = new QCheckBox("CR+LF", GBEnviaTxt);
    CBautofeed->setObjectName("CBautofeed");
    CBautofeed->setGeometry(319, 104, 62, 17);
    CBautofeed->setFont(windowFont());
    CBautofeed->setChecked(true);

    // " Balança Serial" comes before " Acionamento " in the tab's focus order.
    GBbalaca = ui::makeGroupBox(parent, "GBbalaca", " Balança Serial", QRect(661, 398, 132, 63),
                                ui::msSansSerif(8, true));
    BtTesteBal = button(GBbalaca, "BtTesteBal", "Testar", QRect(10, 24, 113, 29));
    BtTesteBal->setDefault(true);

    GBAciona = ui::makeGroupBox(parent, "GBAciona", " Acionamento ", QRect(406, 398, 134, 63),
                                ui::msSansSerif(8, true));
    BtEscreveAciona = button(GBAciona, "BtEscreveAciona", "Testar", QRect(10, 24, 113, 29));
    BtEscreveAciona->setDefault(true);

    auto wire = [this](QPushButton* b, void (InterfacePanel::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] {
            guarded(m_ctx.messages, [this, handler] { (this->*handler)(); });
        });
    };
    wire(BtEnviaTxt, &InterfacePanel::BtEnviaTxtClick);
    wire(BtEscreveAciona, &InterfacePanel::BtEscreveAcionaClick);
    wire(BtTesteBal, &InterfacePanel::BtTesteBalClick);
}

void InterfacePanel::BtEnviaTxtClick() {
    Link& link = m_ctx.link;
    const int32_t terminal = terminalNumber(m_ctx);
    const std::string text = toWin1252(VMsgInterface->text());
    const auto n = static_cast<int32_t>(text.size());
    if (RGInterface->itemIndex() == 0) {
        link.ZuAbreSerial(terminal, 0);
        link.ZuSerial(terminal, text, n);
        link.ZuFechaSerial(terminal, 0);
        if (CBautofeed->isChecked()) {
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
    if (BtEscreveAciona->text() == QStringLiteral("Teste Aciona")) {
        BtEscreveAciona->setText(QStringLiteral("Desaciona"));
        m_ctx.link.ZuAciona(terminal, proto::kActuationOff);
    } else {
        BtEscreveAciona->setText(QStringLiteral("Teste Aciona"));
        m_ctx.link.ZuAciona(terminal, proto::kActuationOn);
    }
}

void InterfacePanel::BtTesteBalClick() {
    sendByte(m_ctx.link, terminalNumber(m_ctx), static_cast<char>(proto::kScaleQuery));
}

}  // namespace zu

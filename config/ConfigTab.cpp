#include "config/ConfigTab.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "core/AppContext.h"
#include "core/Guard.h"
#include "core/ConfigFields.h"
#include "core/FieldCodec.h"
#include "core/Profiles.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/RadioGroup.h"

namespace zu {
namespace {

const QStringList kSpeeds = {"1200",  "2400",  "4800",  "9600",  "14400",
                             "19200", "38400", "57600", "115200"};

QFont plainFont() { return ui::msSansSerif(8); }
QFont captionFont() { return ui::msSansSerif(8, true); }

}  // namespace

ConfigTab::ConfigTab(QWidget* parent, AppContext& ctx) : QObject(parent), m_ctx(ctx) {
    buildControls(parent);
}

template <class W>
W* ConfigTab::add(W* widget) {
    m_controls.insert(widget->objectName(), widget);
    return widget;
}

void ConfigTab::buildControls(QWidget* page) {
    auto group = [&](QWidget* parent, const QString& name, const QString& title,
                     const QRect& bounds) {
        return add(ui::makeGroupBox(parent, name, title, bounds, captionFont()));
    };
    auto edit = [&](QWidget* parent, const QString& name, const QRect& bounds) {
        return add(ui::makeEdit(parent, name, bounds, plainFont(), Qt::black));
    };
    auto masked = [&](QLineEdit* e) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'
    };
    auto radio = [&](const QString& name, const QString& title, const QStringList& items,
                     int columns, const QRect& bounds) {
        auto* rg = new ui::RadioGroup(title, items, columns, page);
        rg->setObjectName(name);
        rg->setFont(captionFont());
        rg->setItemFont(plainFont());
        rg->setGeometry(bounds);
        return add(rg);
    };

    // Tab order follows creation order.
    QGroupBox* gb2 = group(page, "GroupBox2", "Status e Requisição", {2, 8, 798, 65});
    auto* button3 = add(ui::makeButton(gb2, "Button3", "Salvar Nova Configuração",
                                       {436, 21, 350, 33}, captionFont()));
    auto* button2 = add(ui::makeButton(gb2, "Button2", "Pedir Configuração Atual",
                                       {11, 21, 350, 33}, captionFont()));
    wire(button2, &QPushButton::clicked, this, m_ctx.messages, [this] { Button2Click(); });
    wire(button3, &QPushButton::clicked, this, m_ctx.messages, [this] { Button3Click(); });

    QGroupBox* gb4 = group(page, "GroupBox4", "Porta", {351, 342, 73, 43});
    edit(gb4, "Edit6", {8, 16, 57, 21});
    QGroupBox* gb14 = group(page, "GroupBox14", "Senha Adm.", {539, 88, 81, 43});
    QLineEdit* edit33 = edit(gb14, "Edit33", {11, 15, 59, 21});
    edit33->setEnabled(false);
    masked(edit33);
    QGroupBox* gb15 = group(page, "GroupBox15", "Contraste", {630, 88, 73, 43});
    edit(gb15, "Edit34", {14, 14, 41, 21});

    radio("RadioGroup1", "Tipo  De Teclado",
          {"16 teclas", "20 teclas", "numerico", "Querty", "PS2"}, 5, {1, 88, 321, 42});
    radio("RadioGroup2", "Tipo De Display", {"16x2", "40x2", "20x4"}, 3, {330, 88, 201, 42});
    radio("RadioGroup4", "WiFi/Cabo/zubox?", {"wifi", "cabo", "zubox"}, 3, {602, 258, 197, 39});
    radio("RadioGroup5", "Tipo De Cursor", {"Nenhum", "Fixo", "Piscando"}, 3, {2, 131, 201, 42});
    radio("RadioGroup6", "Codigo Backspace", {"8", "127"}, 2, {205, 131, 129, 43});
    radio("RadioGroup7", "Codigo Del", {"27", "127"}, 2, {336, 131, 125, 43});

    QGroupBox* gb3 = group(page, "GroupBox3", "Teclas de função", {463, 131, 334, 43});
    const QStringList keyLabels = {"Fn", "F1", "F2", "F3", "F4"};
    for (int i = 0; i < 5; ++i) {
        add(ui::makeLabel(gb3, "Label" + keyLabels[i], keyLabels[i], 8 + 64 * i, 24, plainFont()));
        edit(gb3, QStringLiteral("Edit%1").arg(i + 1), {24 + 64 * i, 16, 41, 21});
    }

    radio("RadioGroup8", "Minuscula/Maiuscula?", {"Minuscula", "Maiuscula"}, 2, {2, 175, 209, 42});
    radio("RadioGroup3", "Leitor?", {"Ligado", "Desligado"}, 2, {218, 175, 145, 42});
    radio("RadioGroup14", "Sleep mode", {"Desligado", "30s", "90s"}, 3, {371, 175, 217, 43});
    radio("RadioGroup15", "Feixe", {"Feixe Pulsado", "Feixe temp.(3s)"}, 2, {596, 175, 201, 43});
    radio("RadioGroup16", "Leitor padrao/atual", {"Conf. Atual", "Conf Padrao"}, 2,
          {612, 218, 186, 39});
    radio("RadioGroup9", "Velocidade Serial 1", kSpeeds, 9, {3, 218, 524, 39});
    radio("RadioGroup10", "Velocidade Serail 2", kSpeeds, 9, {4, 258, 523, 39});

    QGroupBox* gb5 = group(page, "GroupBox5", "MAC", {3, 299, 249, 43});
    for (int i = 0; i < 6; ++i)
        edit(gb5, QStringLiteral("Edit%1").arg(7 + i), {7 + 40 * i, 15, 33, 21});
    QGroupBox* gb7 = group(page, "GroupBox7", "IP Servidor", {253, 299, 171, 44});
    for (int i = 0; i < 4; ++i)
        edit(gb7, QStringLiteral("Edit%1").arg(17 + i), {8 + 40 * i, 16, 33, 21});
    QGroupBox* gb6 = group(page, "GroupBox6", "IP Terminal", {425, 299, 169, 44});
    for (int i = 0; i < 4; ++i)
        edit(gb6, QStringLiteral("Edit%1").arg(13 + i), {8 + 40 * i, 16, 33, 21});
    QGroupBox* gb8 = group(page, "GroupBox8", "Mascara", {3, 342, 177, 43});
    for (int i = 0; i < 4; ++i)
        edit(gb8, QStringLiteral("Edit%1").arg(21 + i), {13 + 40 * i, 16, 33, 21});
    QGroupBox* gb9 = group(page, "GroupBox9", "Gateway", {181, 342, 169, 43});
    for (int i = 0; i < 4; ++i)
        edit(gb9, QStringLiteral("Edit%1").arg(25 + i), {8 + 40 * i, 16, 33, 21});

    radio("RadioGroup11", "Status (ACK)",
          {"Desativado", "20s", "40s", "60s", "80s", "100s", "120s"}, 7, {4, 387, 537, 38});
    radio("RadioGroup13", "Modelo Do Terminal", {"VT-100", "STX-ETX"}, 2, {542, 387, 235, 38});

    QGroupBox* gb10 =
        group(page, "GroupBox10", " SSID - Nome da Rede Wireless ", {5, 429, 193, 47});
    edit(gb10, "Edit29", {13, 18, 169, 21});
    radio("RadioGroup12", " Criptografia - Tipo de Senha da Rede Wireless ",
          {"Nenhuma", "WEP64", "WEP128", "WPA/WPA2"}, 4, {200, 429, 364, 46});
    QGroupBox* gb11 = group(page, "GroupBox11", " WEP64 ", {6, 477, 141, 44});
    masked(edit(gb11, "Edit30", {4, 16, 132, 21}));
    QGroupBox* gb12 = group(page, "GroupBox12", " WEP128 ", {149, 477, 313, 44});
    masked(edit(gb12, "Edit31", {4, 16, 303, 21}));
    QGroupBox* gb13 = group(page, "GroupBox13", " WPA/WPA2 ", {6, 522, 673, 44});
    masked(edit(gb13, "Edit32", {5, 16, 662, 21}));
}

ui::RadioGroup* ConfigTab::radioGroup(const ConfigField& field) const {
    return static_cast<ui::RadioGroup*>(m_controls.value(QString::fromLatin1(field.control)));
}

QLineEdit* ConfigTab::edit(const ConfigField& field) const {
    return static_cast<QLineEdit*>(m_controls.value(QString::fromLatin1(field.control)));
}

void ConfigTab::readField(const ConfigField& f) {
    const RegConfig& record = m_ctx.estado.BufResposta;
    switch (f.kind) {
        case FieldKind::Item:
            radioGroup(f)->setItemIndex(readItem(record, f.position));
            break;
        case FieldKind::TwoCode:
            radioGroup(f)->setItemIndex(readTwoCode(record, f.position, f.firstCode));
            break;
        case FieldKind::DecimalByte:
            edit(f)->setText(readDecimalByte(record, f.position));
            break;
        case FieldKind::Word16:
            edit(f)->setText(readWord16(record, f.position));
            break;
        case FieldKind::HexByte:
            edit(f)->setText(readHexByte(record, f.position));
            break;
        case FieldKind::Text:
            edit(f)->setText(readText(record, f.position, f.width));
            break;
    }
}

void ConfigTab::writeField(const ConfigField& f) {
    RegConfig& record = m_ctx.estado.ConfigAtual;
    switch (f.kind) {
        case FieldKind::Item:
            writeItem(record, f.position, radioGroup(f)->itemIndex());
            break;
        case FieldKind::TwoCode:
            writeTwoCode(record, f.position, f.firstCode, radioGroup(f)->itemIndex());
            break;
        case FieldKind::DecimalByte:
            writeDecimalByte(record, f.position, edit(f)->text());
            break;
        case FieldKind::Word16:
            writeWord16(record, f.position, edit(f)->text());
            break;
        case FieldKind::HexByte:
            writeHexByte(record, f.position, edit(f)->text());
            break;
        case FieldKind::Text:
            writeText(record, f.position, f.width, edit(f)->text());
            break;
    }
}

void ConfigTab::Button2Click() {
    const bool complete = requestConfiguration(
        m_ctx.estado, m_ctx.link, [this] { return terminalNumber(m_ctx); }, m_replyBound);
    if (!complete) {
        m_ctx.messages.showMessage(QStringLiteral("Nenhuma configuração recebida do terminal."));
        return;
    }
    loadReply();
}

void ConfigTab::loadReply() {
    for (const ConfigField& field : configFields()) readField(field);

    const auto* keyboard = static_cast<ui::RadioGroup*>(control("RadioGroup1"));
    const auto* network = static_cast<ui::RadioGroup*>(control("RadioGroup4"));
    // Hiding only ever adds: what an earlier load hid stays hidden.
    for (const QString& name :
         hiddenControls(chooseProfile(keyboard->itemIndex(), network->itemIndex())))
        control(name)->hide();

    EstadoGeral& estado = m_ctx.estado;
    estado.BufResposta.copyTo(estado.ConfigAtual);
    estado.BufResposta.empty();
}

void ConfigTab::Button3Click() {
    for (const ConfigField& field : configFields()) writeField(field);

    Link& link = m_ctx.link;
    RegConfig& record = m_ctx.estado.ConfigAtual;
    link.ZuSset(terminalNumber(m_ctx));
    const int32_t terminal = terminalNumber(m_ctx);
    link.ZuSend(terminal, record.content(), record.count());
    link.ZuApagainfo(terminalNumber(m_ctx));

    m_ctx.estado.ContPausa = 0;
    m_ctx.estado.MonitorAtivo = false;
    if (m_ctx.clearTerminalList) m_ctx.clearTerminalList();
}

}  // namespace zu

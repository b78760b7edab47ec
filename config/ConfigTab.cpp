#include "config/ConfigTab.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "core/AppContext.h"
#include "core/ConfigFields.h"
#include "core/ConfigScreen.h"
#include "core/FieldCodec.h"
#include "core/Guard.h"
#include "core/Profiles.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/RadioGroup.h"

namespace zu {
namespace {

QFont captionFont() { return ui::msSansSerif(8, true); }

// One control of the screen table, with the look its kind has on this tab.
QWidget* makeControl(const ScreenControl& c, QWidget* parent) {
    const QString name = QString::fromLatin1(c.name);
    switch (c.kind) {
        case ControlKind::GroupBox:
            return ui::makeGroupBox(parent, name, c.caption, c.geometry, captionFont());
        case ControlKind::Button:
            return ui::makeButton(parent, name, c.caption, c.geometry, captionFont());
        case ControlKind::Label:
            return ui::makeLabel(parent, name, c.caption, c.geometry.x(), c.geometry.y(),
                                 ui::windowFont());
        case ControlKind::Edit:
            return ui::makeEdit(parent, name, c.geometry, ui::windowFont(), Qt::black);
        case ControlKind::MaskedEdit: {
            QLineEdit* e = ui::makeEdit(parent, name, c.geometry, ui::windowFont(), Qt::black);
            e->setEchoMode(QLineEdit::Password);
            e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'
            return e;
        }
        case ControlKind::RadioGroup: {
            auto* rg = new ui::RadioGroup(c.caption, c.items, c.columns, parent);
            rg->setObjectName(name);
            rg->setFont(captionFont());
            rg->setItemFont(ui::windowFont());
            rg->setGeometry(c.geometry);
            return rg;
        }
    }
    return nullptr;
}

}  // namespace

ConfigTab::ConfigTab(QWidget* parent, AppContext& ctx) : QObject(parent), m_ctx(ctx) {
    buildControls(parent);
}

void ConfigTab::buildControls(QWidget* page) {
    // Creation order is the tab order; a group box comes before what it holds.
    for (const ScreenControl& c : configScreen()) {
        QWidget* parent = c.parent ? control(QString::fromLatin1(c.parent)) : page;
        QWidget* widget = makeControl(c, parent);
        m_controls.insert(widget->objectName(), widget);
    }
    control("Edit33")->setEnabled(false);  // the administrator number is never typed here
    wire(static_cast<QPushButton*>(control("Button2")), &QPushButton::clicked, this, m_ctx.messages,
         [this] { Button2Click(); });
    wire(static_cast<QPushButton*>(control("Button3")), &QPushButton::clicked, this, m_ctx.messages,
         [this] { Button3Click(); });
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

#include "config/ConfigTab.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>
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
ScreenControls::Made makeControl(const ScreenControl& c, QWidget* parent) {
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
    throw std::logic_error("configuration tab: a control of no known kind");
}

bool showsItems(FieldKind kind) { return kind == FieldKind::Item || kind == FieldKind::TwoCode; }

}  // namespace

ConfigTab::ConfigTab(QWidget* parent, AppContext& ctx) : QObject(parent), m_ctx(ctx) {
    buildControls(parent);
}

void ConfigTab::buildControls(QWidget* page) {
    // Creation order is the tab order; a group box comes before what it holds.
    for (const ScreenControl& c : configScreen()) {
        QWidget* parent = c.parent ? m_controls.widget(QString::fromLatin1(c.parent)) : page;
        m_controls.add(QString::fromLatin1(c.name), makeControl(c, parent));
    }
    for (const ScreenControl* c : configFields()) {
        const QString name = QString::fromLatin1(c->name);
        if (showsItems(c->field->kind))
            m_fields.push_back({&*c->field, nullptr, m_controls.radioGroup(name)});
        else
            m_fields.push_back({&*c->field, m_controls.edit(name), nullptr});
    }
    m_keyboard = m_controls.radioGroup("RadioGroup1");
    m_network = m_controls.radioGroup("RadioGroup4");
    m_controls.edit("Edit33")->setEnabled(false);  // the administrator number is never typed here
    wire(m_controls.button("Button2"), &QPushButton::clicked, this, m_ctx.messages,
         [this] { Button2Click(); });
    wire(m_controls.button("Button3"), &QPushButton::clicked, this, m_ctx.messages,
         [this] { Button3Click(); });
}

void ConfigTab::readField(const FieldControl& control) {
    const FieldBinding& f = *control.field;
    const RegConfig& record = m_ctx.estado.BufResposta;
    switch (f.kind) {
        case FieldKind::Item:
            control.radioGroup->setItemIndex(readItem(record, f.position));
            break;
        case FieldKind::TwoCode:
            control.radioGroup->setItemIndex(readTwoCode(record, f.position, f.firstCode));
            break;
        case FieldKind::DecimalByte:
            control.edit->setText(readDecimalByte(record, f.position));
            break;
        case FieldKind::Word16:
            control.edit->setText(readWord16(record, f.position));
            break;
        case FieldKind::HexByte:
            control.edit->setText(readHexByte(record, f.position));
            break;
        case FieldKind::Text:
            control.edit->setText(readText(record, f.position, f.size));
            break;
    }
}

void ConfigTab::writeField(const FieldControl& control) {
    const FieldBinding& f = *control.field;
    RegConfig& record = m_ctx.estado.ConfigAtual;
    switch (f.kind) {
        case FieldKind::Item:
            writeItem(record, f.position, control.radioGroup->itemIndex());
            break;
        case FieldKind::TwoCode:
            writeTwoCode(record, f.position, f.firstCode, control.radioGroup->itemIndex());
            break;
        case FieldKind::DecimalByte:
            writeDecimalByte(record, f.position, control.edit->text());
            break;
        case FieldKind::Word16:
            writeWord16(record, f.position, control.edit->text());
            break;
        case FieldKind::HexByte:
            writeHexByte(record, f.position, control.edit->text());
            break;
        case FieldKind::Text:
            writeText(record, f.position, f.size, control.edit->text());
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
    for (const FieldControl& field : m_fields) readField(field);

    // Hiding only ever adds: what an earlier load hid stays hidden.
    for (const QString& name :
         hiddenControls(chooseProfile(m_keyboard->itemIndex(), m_network->itemIndex())))
        m_controls.widget(name)->hide();

    EstadoGeral& estado = m_ctx.estado;
    estado.BufResposta.copyTo(estado.ConfigAtual);
    estado.BufResposta.clear();
}

void ConfigTab::Button3Click() {
    for (const FieldControl& field : m_fields) writeField(field);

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

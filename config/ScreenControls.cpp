#include "config/ScreenControls.h"

#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>
#include <string>

#include "ui/RadioGroup.h"

namespace zu {
namespace {

template <typename Control>
Control* fitting(Control* control, const QString& name, const char* kind) {
    if (!control)
        throw std::logic_error("configuration tab: " + name.toStdString() + " is not " + kind);
    return control;
}

}  // namespace

ScreenControls::Made::Made(QWidget* widget) : widget(widget) {}
ScreenControls::Made::Made(QPushButton* button) : widget(button), button(button) {}
ScreenControls::Made::Made(QLineEdit* edit) : widget(edit), edit(edit) {}
ScreenControls::Made::Made(ui::RadioGroup* radioGroup)
    : widget(radioGroup), radioGroup(radioGroup) {}

void ScreenControls::add(const QString& name, const Made& control) {
    m_controls.insert(name, control);
}

const ScreenControls::Made& ScreenControls::made(const QString& name) const {
    const auto found = m_controls.constFind(name);
    if (found == m_controls.cend())
        throw std::logic_error("configuration tab: no control " + name.toStdString());
    return *found;
}

QWidget* ScreenControls::widget(const QString& name) const { return made(name).widget; }

QPushButton* ScreenControls::button(const QString& name) const {
    return fitting(made(name).button, name, "a button");
}

QLineEdit* ScreenControls::edit(const QString& name) const {
    return fitting(made(name).edit, name, "an edit");
}

ui::RadioGroup* ScreenControls::radioGroup(const QString& name) const {
    return fitting(made(name).radioGroup, name, "a radio group");
}

}  // namespace zu

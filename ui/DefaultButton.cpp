#include "ui/DefaultButton.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace zu::ui {

bool isPlainEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

DefaultButton::DefaultButton(QWidget* scope, QAbstractButton* button)
    : QObject(scope), m_button(button) {}

DefaultButton* DefaultButton::install(QWidget* scope, QAbstractButton* button) {
    auto* filter = new DefaultButton(scope, button);
    // Each control is watched on its own (not through its parents), so an Enter that a
    // focused button leaves unhandled cannot reach the filter on its way up.
    const auto controls = scope->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        // Push buttons keep Enter; check boxes and radio buttons hand it on, as on Windows.
        if (qobject_cast<QPushButton*>(control)) continue;
        if (control->focusPolicy() == Qt::NoFocus) continue;
        control->installEventFilter(filter);
    }
    return filter;
}

bool DefaultButton::eventFilter(QObject* watched, QEvent* event) {
    if (!isPlainEnter(event) || !m_button || !m_button->isEnabled()) {
        return QObject::eventFilter(watched, event);
    }
    m_button->click();
    return true;
}

}  // namespace zu::ui

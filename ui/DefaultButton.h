#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

namespace zu::ui {

// The default button of a part of a window (a tab): Enter, pressed with no modifier key while
// the focus is on a control inside `scope` that is not a push button, presses `button` instead
// of what the control would do with it (a memo does not break its line, a list does not
// activate). A focused push button keeps Enter for itself; check boxes and radio buttons
// hand it on.
class DefaultButton final : public QObject {
public:
    // Watches every focusable non-button control under scope as it is now; call it after all
    // of the scope's controls exist. The object lives as long as scope.
    static DefaultButton* install(QWidget* scope, QAbstractButton* button);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DefaultButton(QWidget* scope, QAbstractButton* button);

    QPointer<QAbstractButton> m_button;
};

// True for a key event that the default button takes: Return or Enter (keypad too), no
// other modifier.
bool isPlainEnter(const QEvent* event);

}  // namespace zu::ui

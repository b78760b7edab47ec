#pragma once

#include <QPlainTextEdit>

namespace zu {

// The key list: an editable memo in which Enter never breaks a line, with or without a
// modifier key. A plain Enter presses the tab's default button (its filter sees the key
// before the memo does); every other Enter does nothing here. Tab and Shift+Tab move the
// focus on, as in any memo of the window: they type nothing into the list.
class KeyListEdit final : public QPlainTextEdit {
public:
    explicit KeyListEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace zu

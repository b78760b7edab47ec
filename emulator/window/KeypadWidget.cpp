/*
 * Draws the keypad rows as a grid of buttons and passes a clicked key's code to one handler. New
 * keys are compared with those shown, and the buttons are destroyed and made again only when the
 * rows, a caption or a code differ, so setKeys can be called at every refresh at little cost.
 */
#include "emulator/window/KeypadWidget.h"

#include <QGridLayout>
#include <QPushButton>

namespace zu::emu {

namespace {

bool sameKeys(const KeyRows& a, const KeyRows& b) {
    if (a.size() != b.size()) return false;
    for (size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size()) return false;
        for (size_t c = 0; c < a[r].size(); ++c)
            if (a[r][c].label != b[r][c].label || a[r][c].code != b[r][c].code) return false;
    }
    return true;
}

}  // namespace

KeypadWidget::KeypadWidget(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this)) {
    setObjectName(QStringLiteral("Keypad"));
    m_grid->setSpacing(4);
    m_grid->setContentsMargins(0, 0, 0, 0);
}

void KeypadWidget::setKeys(Keyboard keyboard, const std::string& record) {
    KeyRows rows = keypadRows(keyboard, record);
    if (m_built && sameKeys(rows, m_rows)) return;
    m_rows = std::move(rows);
    m_built = true;
    rebuild();
}

void KeypadWidget::rebuild() {
    // takeAt hands over the layout item, which does not own its button, so both are deleted.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (size_t r = 0; r < m_rows.size(); ++r) {
        int column = 0;
        for (const KeyDef& key : m_rows[r]) {
            const QString label = QString::fromUtf8(key.label);
            auto* button = new QPushButton(label, this);
            button->setObjectName(QStringLiteral("Key_") + label);
            button->setFocusPolicy(Qt::NoFocus);
            button->setMinimumSize(38, 32);
            button->setToolTip(key.code ? QStringLiteral("código %1").arg(key.code)
                                        : QStringLiteral("sem código no registro"));
            // The code is copied into the lambda because key refers into m_rows, which a later
            // setKeys replaces; the handler is looked up at the click, so it may be set after the
            // keys.
            const uint8_t code = key.code;
            connect(button, &QPushButton::clicked, this, [this, code] {
                if (code != 0 && m_handler) m_handler(code);
            });
            m_grid->addWidget(button, static_cast<int>(r), column, 1, key.span);
            column += key.span;
        }
    }
}

}  // namespace zu::emu

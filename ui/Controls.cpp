#include "ui/Controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "ui/GroupBoxStyle.h"

namespace zu::ui {

QGroupBox* makeGroupBox(QWidget* parent, const QString& name, const QString& title,
                        const QRect& geometry, const QFont& titleFont, bool flat) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFont(titleFont);
    box->setFlat(flat);
    useGroupBoxStyle(box);
    setWhiteBackground(box);
    return box;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y,
                  const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const QString& name, const QRect& geometry, const QFont& font,
                    const QColor& textColor, const QString& text) {
    // The text comes after the font: the edit lays its text out once, in its own font.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setFont(font);
    setTextColor(edit, textColor);
    edit->setText(text);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& geometry, const QFont& font) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(font);
    // Enter on a focused button presses it, as on Windows.
    button->setAutoDefault(true);
    return button;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void setWhiteBackground(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace zu::ui

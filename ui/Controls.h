#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zu::ui {

// Controls sit at fixed positions and sizes in pixels and never follow a resize.
// Every control gets its name as objectName, so tests and screenshots find it.

// A white group box drawn as on Windows (GroupBoxStyle), with its caption in the given font
// (bold "MS Sans Serif" on every tab). A flat box has one dark line as its edge instead of
// the etched one.
QGroupBox* makeGroupBox(QWidget* parent, const QString& name, const QString& title,
                        const QRect& geometry, const QFont& titleFont, bool flat = false);

// A label sized to its text, its top-left corner at (x, y).
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y,
                  const QFont& font);

// A one-line edit box with the given text colour.
QLineEdit* makeEdit(QWidget* parent, const QString& name, const QRect& geometry, const QFont& font,
                    const QColor& textColor, const QString& text = {});

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& geometry, const QFont& font);

// Sets the colour of the text a control shows (edit boxes, memos, lists, labels).
void setTextColor(QWidget* widget, const QColor& color);

// White window background for a widget and everything under it that does not paint its own.
void setWhiteBackground(QWidget* widget);

}  // namespace zu::ui

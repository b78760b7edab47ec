#pragma once

#include <QProxyStyle>

namespace zu::ui {

// Group boxes and radio groups drawn as on Windows, over the Fusion style: the frame line
// runs through the middle of the caption, which is painted on the box's own background at
// the left, and nothing tints the inside (Fusion fills its frame with a grey wash). A
// normal box has an etched edge (shadow line, white line inside it); a flat box
// (QGroupBox::setFlat) has one dark line. Only checkable boxes keep Fusion's drawing.
class GroupBoxStyle final : public QProxyStyle {
public:
    GroupBoxStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget = nullptr) const override;
};

// The one style object for the application's group boxes; it lives as long as the
// application. Needs a QApplication.
QStyle* groupBoxStyle();

// Gives box the Windows group box look (a style is per widget: children keep theirs).
void useGroupBoxStyle(QWidget* box);

}  // namespace zu::ui

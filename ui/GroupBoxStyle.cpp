#include "ui/GroupBoxStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>

namespace zu::ui {
namespace {

// Windows' system colours for a box edge: button shadow and highlight for the etched edge,
// window frame for the flat one.
const QColor kShadow(160, 160, 160);
const QColor kHighlight(255, 255, 255);
const QColor kFlatLine(100, 100, 100);
// The caption starts this far from the box's left edge.
constexpr int kCaptionLeft = 8;

// The boxes this style draws itself: anything but a checkable box.
const QStyleOptionGroupBox* plainBox(const QStyleOptionComplex* option) {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box || (box->subControls & QStyle::SC_GroupBoxCheckBox)) return nullptr;
    return box;
}

int captionHeight(const QStyleOptionGroupBox& box) { return box.fontMetrics.height(); }

QRect captionRect(const QStyleOptionGroupBox& box) {
    if (box.text.isEmpty()) return {};
    return {box.rect.left() + kCaptionLeft, box.rect.top(),
            box.fontMetrics.horizontalAdvance(box.text), captionHeight(box)};
}

// The frame's top line runs through the middle of the caption's height.
QRect frameRect(const QStyleOptionGroupBox& box) {
    return box.rect.adjusted(0, captionHeight(box) / 2 - 1, 0, 0);
}

// A one-pixel outline on the inner edge of r.
void outline(QPainter* painter, const QRect& r, const QColor& color) {
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
    painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
}

}  // namespace

GroupBoxStyle::GroupBoxStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void GroupBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const {
    const QStyleOptionGroupBox* box = control == CC_GroupBox ? plainBox(option) : nullptr;
    if (!box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    const QRect frame = frameRect(*box);
    if (box->features & QStyleOptionFrame::Flat) {
        outline(painter, frame, kFlatLine);
    } else {
        outline(painter, frame.adjusted(1, 1, 0, 0), kHighlight);
        outline(painter, frame.adjusted(0, 0, -1, -1), kShadow);
    }
    const QRect caption = captionRect(*box);
    if (caption.isValid()) {
        // The caption covers the frame line behind it, on the box's own background.
        painter->fillRect(caption, box->palette.brush(QPalette::Window));
        drawItemText(painter, caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     box->palette, box->state & State_Enabled, box->text, QPalette::WindowText);
    }
    painter->restore();
}

QRect GroupBoxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl subControl, const QWidget* widget) const {
    const QStyleOptionGroupBox* box = control == CC_GroupBox ? plainBox(option) : nullptr;
    if (!box) return QProxyStyle::subControlRect(control, option, subControl, widget);
    switch (subControl) {
        case SC_GroupBoxFrame:
            return frameRect(*box);
        case SC_GroupBoxLabel:
            return captionRect(*box);
        case SC_GroupBoxContents:
            // Below the caption, inside the two-pixel edge.
            return box->rect.adjusted(2, captionHeight(*box) + 2, -2, -2);
        default:
            return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

QStyle* groupBoxStyle() {
    static QPointer<GroupBoxStyle> style;
    if (!style) {
        style = new GroupBoxStyle;
        style->setParent(qApp);
    }
    return style;
}

void useGroupBoxStyle(QWidget* box) { box->setStyle(groupBoxStyle()); }

}  // namespace zu::ui

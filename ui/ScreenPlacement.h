#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace zu::ui {

// Where a window's frame (title bar included) goes in the screen's available area: centred
// along each side where it fits, otherwise against the area's left or top edge, so that the
// title bar is never above the screen (a 628-pixel window on 768 lines at 125 % scaling).
QPoint frameTopLeftInside(const QSize& frame, const QRect& available);

}  // namespace zu::ui

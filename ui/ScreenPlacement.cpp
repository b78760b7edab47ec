#include "ui/ScreenPlacement.h"

namespace zu::ui {
namespace {

int startAlong(int length, int start, int available) {
    if (length >= available) return start;
    return start + (available - length) / 2;
}

}  // namespace

QPoint frameTopLeftInside(const QSize& frame, const QRect& available) {
    return {startAlong(frame.width(), available.left(), available.width()),
            startAlong(frame.height(), available.top(), available.height())};
}

}  // namespace zu::ui

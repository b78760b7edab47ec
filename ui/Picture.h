#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace zu::ui {

// A decorative picture: a soft gradient with faint diagonal bands, drawn at run time so the
// program needs no image files. The same size always gives the same picture, drawn once and
// shared (call it on the GUI thread).
QPixmap decorativePicture(const QSize& size);

// A picture control that shows the pixmap unscaled from its top-left corner, clipped by the
// control's own size and by its parent. It takes no focus and ignores the mouse.
QLabel* makePicture(QWidget* parent, const QString& name, const QRect& geometry,
                    const QPixmap& pixmap);

}  // namespace zu::ui

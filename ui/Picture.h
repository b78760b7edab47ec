#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

class QLabel;
class QWidget;

namespace zu::ui {

// The top-left part of a decorative picture of the whole size, with the pixels it has in the
// whole picture: where a control is placed so that its parent clips the rest, only that part
// ever shows and only that part needs drawing.
struct PicturePart {
    QSize whole;
    QSize part;
};

// A decorative picture: a soft gradient with faint diagonal bands, drawn at run time so the
// program needs no image files. The same picture (or part) always gives the same pixels,
// drawn once and shared. A null pixmap for an empty part or one larger than the whole. Call
// these on the GUI thread.
QPixmap decorativePicture(const PicturePart& picture);
QPixmap decorativePicture(const QSize& size);  // the whole picture

// Starts drawing these pictures on another thread, so that decorativePicture() finds them
// drawn or waits for them. Call it once the application object exists.
void drawDecorativePicturesAhead(std::vector<PicturePart> pictures);

// A picture control that shows its pixmap (QLabel::setPixmap) unscaled from its top-left
// corner, clipped by the control's own size and by its parent. It takes no focus and ignores
// the mouse.
QLabel* makePicture(QWidget* parent, const QString& name, const QRect& geometry);

}  // namespace zu::ui

#include "ui/Picture.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace zu::ui {

QPixmap decorativePicture(const QSize& size) {
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    QLinearGradient base(0, 0, size.width(), size.height());
    base.setColorAt(0.0, QColor(236, 243, 252));
    base.setColorAt(0.55, QColor(205, 222, 244));
    base.setColorAt(1.0, QColor(160, 189, 228));
    painter.fillRect(pixmap.rect(), base);

    // Wide translucent bands across the picture.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int step = 120;
    for (int x = -size.height(); x < size.width(); x += step) {
        QPolygon band;
        band << QPoint(x, size.height()) << QPoint(x + 40, size.height())
             << QPoint(x + 40 + size.height(), 0) << QPoint(x + size.height(), 0);
        painter.setBrush(QColor(255, 255, 255, 38));
        painter.drawPolygon(band);
    }
    return pixmap;
}

QLabel* makePicture(QWidget* parent, const QString& name, const QRect& geometry,
                    const QPixmap& pixmap) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(geometry);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setScaledContents(false);
    picture->setPixmap(pixmap);
    picture->setFocusPolicy(Qt::NoFocus);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    return picture;
}

}  // namespace zu::ui

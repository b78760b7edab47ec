/*
 * Draws a filled circle in a fixed-size widget and repaints when setOn changes the state, not when
 * it repeats it.
 */
#include "emulator/window/StatusLed.h"

#include <QPainter>

namespace zu::emu {

StatusLed::StatusLed(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {
    setFixedSize(sizeHint());
}

void StatusLed::setOn(bool on) {
    if (on == m_on) return;
    m_on = on;
    update();
}

void StatusLed::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(m_on ? m_color : QColor(0x55, 0x55, 0x55));
    // The inset keeps the outline inside the widget.
    p.drawEllipse(rect().adjusted(2, 2, -2, -2));
}

}  // namespace zu::emu

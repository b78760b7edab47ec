#pragma once

#include <QColor>
#include <QWidget>

namespace zu::emu {

// A round lamp: lit in its colour, dark grey when off.
class StatusLed final : public QWidget {
public:
    explicit StatusLed(QColor color, QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    bool m_on = false;
};

}  // namespace zu::emu

#include <QApplication>
#include <QScreen>
#include <QStyleFactory>

#include "app/Form1.h"
#include "ui/Fonts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Fusion looks the same everywhere and honours the white backgrounds.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    zu::ui::registerFonts();

    zu::Form1 form;
    // Centred on the desktop by its outer size (998 x 628 with a Windows frame).
    if (const QScreen* screen = form.screen()) {
        const QRect desk = screen->availableGeometry();
        form.move(desk.center() - QPoint(998 / 2, 628 / 2));
    }
    form.show();
    QApplication::exec();
    return 0;
}

#include <QApplication>

#include "app/Form1.h"
#include "ui/Fonts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Drawn on another core while the look is set up and the window built.
    zu::Form1::drawPicturesAhead();
    zu::ui::applyLook();

    zu::Form1 form;
    form.showCentred();
    QApplication::exec();
    return 0;
}

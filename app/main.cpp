#include <QApplication>

#include "app/Form1.h"
#include "ui/Fonts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zu::ui::applyLook();

    zu::Form1 form;
    form.showCentred();
    QApplication::exec();
    return 0;
}

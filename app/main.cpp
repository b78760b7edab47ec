#include <QApplication>

#include "app/Form1.h"
#include "ui/Fonts.h"

// Last: its min and max macros stay out of the headers above.
#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Tells the setup program that the tool runs, so that it asks to close it before it
    // replaces the files (cmake/WindowsPackaging.cmake). Released when the process ends.
    CreateMutexW(nullptr, FALSE, L"Global\\ZuProgramas-running");
#endif
    QApplication app(argc, argv);
    // Drawn on another core while the look is set up and the window built.
    zu::Form1::drawPicturesAhead();
    zu::ui::applyLook();

    zu::Form1 form;
    form.showCentred();
    QApplication::exec();
    return 0;
}

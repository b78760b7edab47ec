// The floor for the start-up of the service tool: what a minimal Qt Widgets program does to
// show a window of the tool's client size (982 x 589) holding a tab control with three empty
// tabs. bench/startup_xvfb.sh starts it alternately with ZuProgramas and polls both windows
// the same way, so the ratio of the two times is what the tool's own work costs.
//
//   zu_bare_window [TITLE ("Bare Qt window")]
#include <QApplication>
#include <QString>
#include <QTabWidget>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString title =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Bare Qt window");

    QWidget window;
    window.setWindowTitle(title);
    window.resize(982, 589);
    auto* tabs = new QTabWidget(&window);
    tabs->setGeometry(0, 0, 809, 600);
    for (const char* caption : {"One", "Two", "Three"}) tabs->addTab(new QWidget, caption);
    window.show();
    return QApplication::exec();
}

// Renders the main window to a PNG with a few scripted terminals, for a look at the layout.
//   QT_QPA_PLATFORM=offscreen zu_screenshot out.png [tab-index]
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>
#include <cstdio>

#include "app/Form1.h"
#include "link/FakeLink.h"
#include "ui/Fonts.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.png [tab-index]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    zu::ui::applyLook();

    zu::FakeLink link;
    link.setNterm(4);
    link.setSlot(0, "192.168.0.21", "1");
    link.setSlot(2, "192.168.0.23", "3");
    link.setAtv("2");
    zu::RecordingMessageSink messages;
    zu::Form1 form(link, messages, [](int) {});
    form.show();
    if (argc > 2) form.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(std::atoi(argv[2]));
    // Started, with one refresh done, so the list shows what a running link looks like.
    form.findChild<QPushButton*>("BtIniciar")->click();
    form.context().Timer2->setInterval(1);
    auto* list = form.findChild<QListWidget*>("LBStatus");
    if (!QTest::qWaitFor([list] { return list->count() > 0; }, 5000))
        std::fprintf(stderr, "%s: the terminal list stayed empty\n", argv[0]);
    form.context().Timer2->stop();
    form.context().Timer1->stop();
    QApplication::processEvents();
    const bool saved = form.grab().save(QString::fromLocal8Bit(argv[1]));
    return saved ? 0 : 1;
}

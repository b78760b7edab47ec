// The real message boxes as the user sees them: centred on the screen (not on the main
// window), one "OK" button without an icon, the error icon on the error box only.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/Form1.h"
#include "app/QtMessageSink.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"
#include "ui/Fonts.h"

using zu::test::child;

namespace {

// Desktop themes (GNOME, KDE, the generic X11 one) ask for icons on dialog buttons, a check
// mark on OK; the offscreen platform does not. This style asks like them.
class DesktopLikeStyle final : public QProxyStyle {
public:
    DesktopLikeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

struct SeenBox {
    QPoint centre;
    QMessageBox::Icon icon;
    QString text;
    QStringList buttons;
    bool okHasIcon;
    // The text's label: its text, font and where its text goes, in the box's coordinates.
    QString labelText;
    QFont labelFont;
    QRect labelContents;
    QRect boxRect;      // the box, in its own coordinates
    QRect boxOnScreen;  // the box's frame, on the screen
};

// Watches for modal message boxes while a handler runs: notes each one and closes it.
// A box still open after the bound is closed anyway, so a test cannot hang.
class BoxWatcher {
public:
    BoxWatcher() {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    std::vector<SeenBox> seen;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (m_clock.elapsed() < 5000) {
            SeenBox s{box->frameGeometry().center(), box->icon(), box->text(), {}, false};
            for (QAbstractButton* b : box->buttons()) s.buttons << b->text();
            if (auto* ok = box->button(QMessageBox::Ok)) s.okHasIcon = !ok->icon().isNull();
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                s.labelText = label->text();
                s.labelFont = label->font();
                const QRect contents = label->contentsRect();
                s.labelContents = QRect(label->mapTo(box, contents.topLeft()), contents.size());
            }
            s.boxRect = box->rect();
            s.boxOnScreen = box->frameGeometry();
            seen.push_back(s);
        }
        box->done(QMessageBox::Ok);
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
};

bool near(QPoint a, QPoint b) { return (a - b).manhattanLength() <= 2; }

// Places a window of the given size in the top left corner of the screen, well away from
// the screen's centre, so a box centred on the screen and one centred on the window differ.
void placeOffCentre(QWidget& window, QSize size) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.resize(size);
    window.move(screen.topLeft());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY((window.frameGeometry().center() - screen.center()).manhattanLength() > 100);
}

// The centre of the whole screen the window is on.
QPoint screenCentre(const QWidget& window) { return window.screen()->geometry().center(); }

// Lays the label's text out as a word-wrapping label does, in the label's width: the
// height it needs, and the widest line.
QSize wrappedTextSize(const SeenBox& box) {
    QTextLayout layout(box.labelText, box.labelFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.labelContents.width());
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {qCeil(widest), qCeil(height)};
}

QString withoutBreaks(QString text) { return text.remove(QChar(0x200B)); }

QString describe(QPoint box, QPoint screen, QPoint window) {
    return QStringLiteral("box centre (%1,%2), screen centre (%3,%4), window centre (%5,%6)")
        .arg(box.x())
        .arg(box.y())
        .arg(screen.x())
        .arg(screen.y())
        .arg(window.x())
        .arg(window.y());
}

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        zu::ui::applyLook();
        QApplication::setStyle(new DesktopLikeStyle);
    }

    void boxesAreCentredOnTheScreenWithAPlainOk_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("icon");
        QTest::newRow("message") << false << "ERRO abertura dll"
                                 << "ERRO abertura dll" << int(QMessageBox::NoIcon);
        QTest::newRow("error") << true << "'abc' is not a valid integer value"
                               << "'abc' is not a valid integer value."
                               << int(QMessageBox::Critical);
    }

    void boxesAreCentredOnTheScreenWithAPlainOk() {
        QFETCH(bool, error);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, icon);
        QWidget window;
        placeOffCentre(window, QSize(500, 400));
        zu::QtMessageSink sink(&window);
        BoxWatcher watcher;
        error ? sink.showError(text) : sink.showMessage(text);

        QCOMPARE(watcher.seen.size(), size_t(1));
        const SeenBox& box = watcher.seen.front();
        QCOMPARE(box.text, shown);
        QCOMPARE(box.labelText, shown);  // a short text is shown as it is, without breaks
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(box.buttons, QStringList{"OK"});
        QVERIFY(!box.okHasIcon);
        QVERIFY2(near(box.centre, screenCentre(window)),
                 qPrintable(
                     describe(box.centre, screenCentre(window), window.frameGeometry().center())));
    }

    // 400 digits where a number goes: the error box shows them all, with the closing quote,
    // wrapped inside the box, and the box stays on the screen.
    void aLongNumberIsShownWholeInsideTheScreen() {
        QWidget window;
        placeOffCentre(window, QSize(500, 400));
        zu::QtMessageSink sink(&window);
        QString digits;
        for (int i = 0; i < 400; ++i) digits += QChar('0' + (i * 7) % 10);
        const QString text = "'" + digits + "' is not a valid integer value";
        BoxWatcher watcher;
        sink.showError(text);

        QCOMPARE(watcher.seen.size(), size_t(1));
        const SeenBox& box = watcher.seen.front();
        QCOMPARE(withoutBreaks(box.labelText), text + ".");
        const QSize needed = wrappedTextSize(box);
        QVERIFY2(needed.width() <= box.labelContents.width(),
                 qPrintable(QStringLiteral("widest line %1 px in a label %2 px wide")
                                .arg(needed.width())
                                .arg(box.labelContents.width())));
        QVERIFY2(needed.height() <= box.labelContents.height(),
                 qPrintable(QStringLiteral("lines %1 px high in a label %2 px high")
                                .arg(needed.height())
                                .arg(box.labelContents.height())));
        QVERIFY(box.boxRect.contains(box.labelContents));
        QVERIFY2(window.screen()->geometry().contains(box.boxOnScreen),
                 qPrintable(QStringLiteral("box %1,%2 %3x%4")
                                .arg(box.boxOnScreen.x())
                                .arg(box.boxOnScreen.y())
                                .arg(box.boxOnScreen.width())
                                .arg(box.boxOnScreen.height())));
    }

    // The tool itself: a bad line in "Posiciona" shows the range message, then the error box
    // for the empty terminal number; both in the centre of the screen, not over the window.
    void theToolsBoxesAreCentredOnTheScreen() {
        zu::Form1 form;
        placeOffCentre(form, form.size());
        child<QLineEdit>(form, "VLinha")->setText("0");
        BoxWatcher watcher;
        child<QPushButton>(form, "BtPosiciona")->click();

        QCOMPARE(watcher.seen.size(), size_t(2));
        QCOMPARE(int(watcher.seen[0].icon), int(QMessageBox::NoIcon));
        QCOMPARE(int(watcher.seen[1].icon), int(QMessageBox::Critical));
        for (const SeenBox& box : watcher.seen) {
            QCOMPARE(box.buttons, QStringList{"OK"});
            QVERIFY(!box.okHasIcon);
            QVERIFY2(near(box.centre, screenCentre(form)),
                     qPrintable(
                         box.text + ": " +
                         describe(box.centre, screenCentre(form), form.frameGeometry().center())));
        }
        form.close();
    }
};

// Offscreen windows get no frame, as on an X server without a window manager (where QDialog's
// own placement guesses a frame and lands off centre).
int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString config = dir.filePath("offscreen.json");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && dir.isValid()) {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        file.write(R"({"windowFrameMargins": false,
                      "screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1280,
                                   "height": 1024, "logicalDpiX": 96, "logicalDpiY": 96}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    }
    QApplication app(argc, argv);
    MessageBoxTest test;
    return zu::test::execReportingSkips(&test, argc, argv);
}
#include "MessageBoxTest.moc"

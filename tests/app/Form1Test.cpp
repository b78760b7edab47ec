// The main window against the recording fake: frame, timers, closing paths, Enter, layout.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/Form1.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"
#include "tests/support/FakeLink.h"
#include "tests/support/TestContext.h"
#include "ui/Fonts.h"

namespace {

using zu::test::child;

// A window with the fake link, recorded boxes and a pause that notes how many link calls
// had been made when it ran.
struct Window {
    // form is declared last, so it is destroyed first, while the link, the message sink and the
    // two vectors its pause callback writes to still exist. Keep this order when adding members.
    zu::FakeLink link;
    zu::RecordingMessageSink messages;
    // Entry n here belongs to entry n of pauseLengths: the callback appends to both on the same
    // run.
    std::vector<size_t> pausesAfterCalls;
    std::vector<int> pauseLengths;
    std::unique_ptr<zu::Form1> form;

    Window() {
        // The callback captures this, so a Window has to stay where it was built. It only records
        // the requested length and returns at once, which means no test really waits for a pause.
        form = std::make_unique<zu::Form1>(link, messages, [this](int ms) {
            pauseLengths.push_back(ms);
            pausesAfterCalls.push_back(link.calls().size());
        });
        // isVisible() stays false until the window is shown, and the closing tests take its change
        // to false as proof that the window closed.
        form->show();
    }
};

using Names = std::vector<std::string>;

// Every widget under the window, in creation order: class, name, parent, geometry, whether
// hidden, and font. Two windows built alike give the same lines.
QStringList widgetTree(QWidget* window) {
    QStringList lines;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QRect g = w->geometry();
        // The three-string arg() fills %1 to %3 in one pass, and each later call fills the lowest
        // number still left, so the order of the calls must follow the order of the markers.
        // Geometry is relative to the parent, which is why the parent's name is part of the line.
        lines << QStringLiteral("%1 %2 in %3 at %4,%5 %6x%7 %8 %9")
                     .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                          w->parentWidget()->objectName())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(w->isHidden() ? "hidden" : "shown", w->font().key());
    }
    return lines;
}

// The controls that Tab reaches, in order, and those visible on the current tab.
QStringList tabChain(QWidget* window) {
    QStringList names;
    // The focus chain is a ring through the window itself, so coming back to the window ends the
    // walk. Visibility is not tested, so controls on tabs that are not current are listed too.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) names << w->objectName();
    return names;
}
QStringList visibleWidgets(QWidget* window) {
    QStringList names;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible()) names << w->objectName();
    return names;
}

// Notes, at the window's first paint, whether the configuration tab's controls existed.
class FirstPaintWatch final : public QObject {
public:
    bool painted = false;
    bool configTabBuilt = false;
    // A filter sees the event before the window handles it, so the lookup shows what existed just
    // before the first paint. The painted flag makes later paints leave the answer alone, and
    // returning false lets the paint go ahead.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            configTabBuilt = watched->findChild<QWidget*>("Button2") != nullptr;
        }
        return false;
    }
};

}  // namespace

// QtTest runs the private slots as tests, with initTestCase first, and a slot ending in _data
// supplies the rows for its namesake. The tests build their own windows, so no link calls or timer
// states carry over from one to the next.
class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { zu::ui::applyLook(); }

    void startsWithTabOneActiveAndOnlyTheBackgroundTimers() {
        Window w;
        QCOMPARE(w.form->windowTitle(), QString("QUORVANE - PROGRAMAS - 2015"));
        QCOMPARE(w.form->size(), QSize(982, 589));
        auto* tabs = child<QTabWidget>(*w.form, "PageControl1");
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->currentIndex(), 0);
        const QStringList captions{"Programa de Teste", "Programa de Configuração Remota",
                                   "Upgrade de Firmware"};
        const QStringList sheets{"TabSheet1", "TabSheet2", "TabSheet3"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(tabs->tabText(i), captions[i]);
            QCOMPARE(tabs->widget(i)->objectName(), sheets[i]);
            // The background picture is the first control of each tab, under all others.
            auto* picture =
                tabs->widget(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
            // value(0) gives a null pointer for a tab without controls, so this check has to come
            // before the name is read.
            QVERIFY(picture);
            QCOMPARE(picture->objectName(), QString("Image%1").arg(i + 1));
        }
        const struct {
            const char* name;
            int interval;
            bool active;
        } timers[] = {{"Timer1", 50, false},
                      {"Timer2", 1000, false},
                      {"Timer3", 1000, true},
                      {"Timer4", 1000, true}};
        // Timer1 and Timer2 stay idle until BtIniciar is pressed, as the stop path test shows,
        // while Timer3 and Timer4 run from the start.
        for (const auto& t : timers) {
            auto* timer = child<QTimer>(*w.form, t.name);
            QCOMPARE(timer->interval(), t.interval);
            QCOMPARE(timer->isActive(), t.active);
        }
        // Building and showing the window makes no call on the link. The closing tests rely on
        // this when they compare the complete list of calls.
        QVERIFY(w.link.calls().empty());
        QCOMPARE(w.form->estado().NTerm, uint8_t(0));
        QVERIFY(!w.form->estado().MonitorAtivo);
    }

    // Each picture is drawn only as far as it can show: every row and column of it that its
    // control and its parent leave visible has pixels, and the three tabs share one.
    void picturesCoverWhatShows() {
        Window w;
        // Zero means that no tab picture has been seen yet. Pixmaps that share their data have the
        // same cache key, so equal keys show that one picture serves the three tabs.
        qint64 tabPicture = 0;
        for (const char* name : {"Image1", "Image2", "Image3", "Image4"}) {
            auto* picture = child<QLabel>(*w.form, name);
            const QPixmap pixmap = picture->pixmap();
            QVERIFY2(!pixmap.isNull(), name);
            const QRect shows = picture->geometry().intersected(picture->parentWidget()->rect());
            // This is the last visible pixel, counted from the picture's own corner. Image4 at
            // (809,-3), 173x599, in a 982x589 window shows up to (981,588), which is (172,591)
            // inside the picture. The pixmap must then be at least 173x592, hence the strict
            // comparisons below.
            const QPoint inPicture = shows.bottomRight() - picture->pos();
            QVERIFY2(pixmap.width() > inPicture.x() && pixmap.height() > inPicture.y(),
                     qPrintable(QStringLiteral("%1: %2x%3 drawn, shows up to (%4,%5)")
                                    .arg(name)
                                    .arg(pixmap.width())
                                    .arg(pixmap.height())
                                    .arg(inPicture.x())
                                    .arg(inPicture.y())));
            // Image4 lies on the window and not on a tab, so it need not share the tabs' pixmap.
            if (QByteArray(name) == "Image4") continue;
            if (tabPicture == 0) tabPicture = pixmap.cacheKey();
            QCOMPARE(pixmap.cacheKey(), tabPicture);
        }
    }

    void closeButtonComesAfterTheTabControlInTheTabOrder() {
        Window w;
        // Tab order: the tab control (with everything on its tabs) first, then Button6, the
        // last stop before the chain wraps.
        QWidget* next = child<QPushButton>(*w.form, "Button6")->nextInFocusChain();
        while (next && next != w.form.get()) {
            QVERIFY2(!(next->focusPolicy() & Qt::TabFocus), qPrintable(next->objectName()));
            next = next->nextInFocusChain();
        }
        // The walk also stops on a null pointer, so this confirms that it really came round to the
        // window.
        QCOMPARE(next, static_cast<QWidget*>(w.form.get()));
        QWidget* first = w.form->nextInFocusChain();
        while (first && !(first->focusPolicy() & Qt::TabFocus)) first = first->nextInFocusChain();
        QCOMPARE(first, static_cast<QWidget*>(child<QTabWidget>(*w.form, "PageControl1")));
    }

    // The program builds tabs 2 and 3 only after the window's first paint: the window then
    // holds the same controls, in the same places and tab order, as one built all at once.
    void hiddenTabsBuiltAfterTheFirstPaintMatchTheWindowBuiltAtOnce() {
        Window whole;
        zu::FakeLink link;
        zu::RecordingMessageSink messages;
        zu::Form1 later(
            link, messages, [](int) {}, zu::Form1::HiddenTabs::AfterFirstPaint);
        FirstPaintWatch watch;
        // The filter must be in place before show(), or the first paint could pass unseen.
        later.installEventFilter(&watch);
        later.show();
        QTRY_VERIFY(watch.painted);
        // This reads the value stored at the paint, not the present state, so it holds even if the
        // tabs were built while the wait above was running.
        QVERIFY(!watch.configTabBuilt);
        // Both buttons must exist before the comparison, or a half-built window would be set
        // against a complete one.
        QTRY_VERIFY(later.findChild<QWidget*>("Button2") && later.findChild<QWidget*>("Button4"));

        QCOMPARE(widgetTree(&later), widgetTree(whole.form.get()));
        QCOMPARE(tabChain(&later), tabChain(whole.form.get()));
        auto* tabs = later.findChild<QTabWidget*>("PageControl1");
        auto* wholeTabs = child<QTabWidget>(*whole.form, "PageControl1");
        // The tabs built late come first, then the first tab again, so that one is compared after
        // having been hidden and shown once more.
        for (int i : {1, 2, 0}) {
            tabs->setCurrentIndex(i);
            wholeTabs->setCurrentIndex(i);
            QCOMPARE(visibleWidgets(&later), visibleWidgets(whole.form.get()));
        }
    }

    void housekeepingTimerDrivesTheState() {
        Window w;
        // Setting the interval of a running timer restarts it, so the next tick comes after about
        // 1 ms instead of up to 1000 ms. The tick itself still comes through the event loop.
        child<QTimer>(*w.form, "Timer3")->setInterval(1);
        QTRY_VERIFY(w.form->estado().MonitorAtivo);
        QCOMPARE(w.form->estado().ContPausa, 5);
    }

    void closeBoxClosesTheLinkOnce() {
        Window w;
        QVERIFY(w.form->close());
        QCOMPARE(w.link.callNames(), Names{"ZuClose"});
        QVERIFY(!w.form->isVisible());
        QVERIFY(w.pauseLengths.empty());
    }

    void fecharClosesLikeTheCloseBox() {
        Window w;
        QPushButton* fechar = child<QPushButton>(*w.form, "Button6");
        QVERIFY(fechar);
        QCOMPARE(fechar->text(), QString("&Fechar"));
        fechar->click();
        // The button's own handling and the window's closing must together make one ZuClose, not
        // one each.
        QCOMPARE(w.link.callNames(), Names{"ZuClose"});
        QVERIFY(!w.form->isVisible());
    }

    void fecharHasTheAltFMnemonic() {
        Window w;
        QCOMPARE(child<QPushButton>(*w.form, "Button6")->shortcut(),
                 QKeySequence(Qt::ALT | Qt::Key_F));
    }

    void stopPathClosesTheLinkTwiceWithThePauseBetween() {
        Window w;
        w.link.setNterm(4);
        QPushButton* iniciar = child<QPushButton>(*w.form, "BtIniciar");
        iniciar->click();
        QVERIFY(w.form->isVisible());
        QCOMPARE(child<QTimer>(*w.form, "Timer1")->isActive(), true);
        QCOMPARE(child<QTimer>(*w.form, "Timer2")->isActive(), true);
        // The same button starts and stops: its second press closes the link, pauses, closes it
        // again and closes the window.
        iniciar->click();
        QCOMPARE(w.link.callNames(), (Names{"ConfigZu", "ZuNterm", "ZuClose", "ZuClose"}));
        QCOMPARE(w.pauseLengths, std::vector<int>{50});
        // The three calls are ConfigZu, ZuNterm and the first ZuClose, so the second ZuClose can
        // only have come after the pause.
        QCOMPARE(w.pausesAfterCalls, std::vector<size_t>{3});  // after the first close only
        QVERIFY(!w.form->isVisible());
        QCOMPARE(iniciar->text(), QString("Iniciar Sistema"));
    }

    void enterInVConStartsThenEndsTheProgram() {
        Window w;
        w.link.setNterm(2);
        // Only slot 1 is filled, yet its entry is expected in row 0 of LBStatus, with "5" shown
        // there as "TM5" and alone in VCon.
        w.link.setSlot(1, "127.0.0.1", "5");
        auto* vcon = child<QLineEdit>(*w.form, "VCon");
        QTest::keyClick(vcon, Qt::Key_Return);
        QCOMPARE(child<QPushButton>(*w.form, "BtIniciar")->text(), QString("Sair Sistema"));
        QVERIFY(w.form->isVisible());

        // The real Timer2 fills VCon.
        child<QTimer>(*w.form, "Timer2")->setInterval(1);
        QTRY_COMPARE(vcon->text(), QString("5"));
        auto* list = child<QListWidget>(*w.form, "LBStatus");
        QCOMPARE(list->item(0)->text(), QString("127.0.0.1    TM5"));

        // Keypad Enter has its own key code and carries a modifier, and it must act like the main
        // Enter key. With the system started, this press ends the program.
        QTest::keyClick(vcon, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!w.form->isVisible());
        // Counting by name leaves out whatever calls the Timer2 ticks added in between, so only
        // the two closes of the stop path matter.
        QCOMPARE(w.link.calls("ZuClose").size(), size_t(2));
    }

    void enterInTheKeyListBreaksNoLine_data() {
        // Column names and types must match the QFETCH lines of the test, which look them up by
        // name at run time.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pressesBtIniciar");
        // The keypad flag does not count as a held key: both plain Enters press BtIniciar, while
        // Shift, Ctrl and Alt combinations do nothing at all.
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Shift+keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier) << false;
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << false;
    }

    void enterInTheKeyListBreaksNoLine() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, pressesBtIniciar);
        Window w;
        auto* memo = child<QPlainTextEdit>(*w.form, "MMteclas");
        QVERIFY(memo);
        memo->setPlainText("x");
        // With the cursor at the end, a line break that got through would turn "x" into "x" plus
        // an empty line and fail the comparison below.
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(memo->toPlainText(), QString("x"));
        QCOMPARE(child<QPushButton>(*w.form, "BtIniciar")->text(),
                 QString(pressesBtIniciar ? "Sair Sistema" : "Iniciar Sistema"));
    }

    void frameAndLinkControlsMatchTheLayout() {
        Window w;
        struct Row {
            const char* name;
            const char* parent;
            QRect geometry;  // an empty size: only the position is fixed (labels size to text)
            // A null pointer skips the text check, while "" demands an empty text, as for VCon.
            const char* text;
            // Zero skips the font check, and bold is then ignored too.
            int pixelSize;
            bool bold;
        };
        const Row rows[] = {
            {"Image4", "Form1", QRect(809, -3, 173, 599), nullptr, 0, false},
            {"PageControl1", "Form1", QRect(0, 0, 809, 600), nullptr, 0, false},
            {"Button6", "Form1", QRect(714, 552, 84, 36), "&Fechar", 19, true},
            {"Image1", "TabSheet1", QRect(-232, 8, 801, 809), nullptr, 0, false},
            {"Image2", "TabSheet2", QRect(0, 46, 801, 817), nullptr, 0, false},
            {"Image3", "TabSheet3", QRect(0, -1, 801, 809), nullptr, 0, false},
            {"GBdadosTerm", "TabSheet1", QRect(19, 89, 384, 125), "Dados do Terminal", 13, true},
            {"Label3", "GBdadosTerm", QRect(11, 26, 0, 0),
             "Numero do Microterminal a se comunicar  TM=", 12, false},
            {"VCon", "GBdadosTerm", QRect(237, 21, 30, 25), "", 12, false},
            {"Label1", "GBdadosTerm", QRect(297, 25, 0, 0), "Porta:", 12, false},
            {"VPorta", "GBdadosTerm", QRect(331, 20, 46, 25), "1001", 12, false},
            {"BtIniciar", "GBdadosTerm", QRect(124, 71, 128, 32), "Iniciar Sistema", 13, true},
            {"GBTermConec", "TabSheet1", QRect(405, 91, 386, 123), "Lista de Terminais Conectados",
             11, true},
            {"LBStatus", "GBTermConec", QRect(6, 16, 246, 97), nullptr, 11, true},
            {"Label2", "GBTermConec", QRect(281, 38, 0, 0), "Conexões Ativas:", 12, false},
            {"VConexao", "GBTermConec", QRect(294, 57, 57, 25), "0", 12, false},
        };
        for (const Row& row : rows) {
            auto* widget = w.form->findChild<QWidget*>(row.name);
            QVERIFY2(widget, row.name);
            QCOMPARE(widget->parentWidget()->objectName(), QString(row.parent));
            // QRect(11, 26, 0, 0) counts as empty but keeps its corner, so Label3 is still held to
            // position (11,26).
            if (row.geometry.isEmpty()) {
                QCOMPARE(widget->pos(), row.geometry.topLeft());
            } else {
                QCOMPARE(widget->geometry(), row.geometry);
            }
            // The table holds UTF-8 bytes, so captions with accents such as "Conexões Ativas:"
            // must be decoded before they are compared.
            if (row.text) QCOMPARE(textOf(widget), QString::fromUtf8(row.text));
            if (row.pixelSize) {
                QCOMPARE(widget->font().pixelSize(), row.pixelSize);
                QCOMPARE(widget->font().bold(), row.bold);
            }
        }
        for (const char* name : {"VCon", "VPorta", "VConexao"}) {
            auto* edit = child<QLineEdit>(*w.form, name);
            QCOMPARE(edit->font().family(), zu::ui::kComicSansMs);
            QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::red));
        }
        QVERIFY(child<QLineEdit>(*w.form, "VConexao")->isReadOnly());
        QCOMPARE(child<QListWidget>(*w.form, "LBStatus")->palette().color(QPalette::Text),
                 QColor(0, 255, 128));
        QCOMPARE(w.form->font().pixelSize(), 8);
        QCOMPARE(w.form->palette().color(QPalette::Window), QColor(Qt::white));
        for (const char* name : {"GBdadosTerm", "GBTermConec"}) {
            auto* box = child<QGroupBox>(*w.form, name);
            // A child widget fills itself with its palette's window colour only when this flag is
            // set, so the white checked next depends on it to show over the background picture.
            QVERIFY(box->autoFillBackground());
            QCOMPARE(box->palette().color(QPalette::Window), QColor(Qt::white));
        }
        // The close button lies over the tab control; the pictures lie under everything.
        QCOMPARE(w.form->childAt(750, 570),
                 static_cast<QWidget*>(child<QPushButton>(*w.form, "Button6")));
    }

private:
    // Reads the caption through whichever class the widget belongs to, with QAbstractButton
    // covering the push buttons. Other types give a null string, which compares equal to "", so a
    // new table row with a text needs its widget type handled here.
    static QString textOf(QWidget* widget) {
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) return b->text();
        if (auto* l = qobject_cast<QLabel*>(widget)) return l->text();
        if (auto* e = qobject_cast<QLineEdit*>(widget)) return e->text();
        if (auto* g = qobject_cast<QGroupBox*>(widget)) return g->title();
        return {};
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the generated .moc has to be included
// after it for the test to link.
ZU_QTEST_MAIN(Form1Test)
#include "Form1Test.moc"

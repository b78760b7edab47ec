// The keyboard user's way round the window: Tab and Shift+Tab pressed on the window, as a key
// from the keyboard arrives, from the first control of each tab. The focus visits every control
// of the tab in its tab order, then "&Fechar" and the tabs, and comes back round; no text
// changes on the way (a memo that took the Tab would type it into itself). And chainTabOrder,
// which puts a tab's group boxes in order, on a small window of its own.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "app/Form1.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"
#include "tests/support/FakeLink.h"
#include "tests/support/RecordingMessageSink.h"
#include "ui/Fonts.h"
#include "ui/RadioGroup.h"
#include "ui/TabOrder.h"

using zu::test::child;

namespace {

// After the tab's own controls, Tab reaches the close button and then the tabs themselves.
const QStringList kAfterTheTab{"Button6", "PageControl1"};

QStringList range(const QString& prefix, int first, int last) {
    QStringList names;
    for (int i = first; i <= last; ++i) names << prefix + QString::number(i);
    return names;
}

// Each tab's controls in tab order: group boxes in their tab order, the controls of a group
// in theirs. Edit33 is disabled and takes no focus.
QStringList consoleTabOrder() {
    return {"VPorta",       "VCon",           "BtIniciar",      "CBecoa",
            "MMteclas",     "Button1",        "RGInterface",    "VMsgInterface",
            "BtEnviaTxt",   "CBautofeed",     "BtTesteBal",     "BtEscreveAciona",
            "VDadoDisplay", "BtEnviaDisplay", "BtLimpaDisplay", "BtPosiciona",
            "VColuna",      "VLinha",         "VConexao",       "LBStatus"};
}

QStringList configTabOrder() {
    QStringList names{"Button3",     "Button2",     "Edit6",       "Edit34",      "RadioGroup1",
                      "RadioGroup2", "RadioGroup4", "RadioGroup5", "RadioGroup6", "RadioGroup7"};
    names << range("Edit", 1, 5);
    names << QStringList{"RadioGroup8",  "RadioGroup3", "RadioGroup14", "RadioGroup15",
                         "RadioGroup16", "RadioGroup9", "RadioGroup10"};
    names << range("Edit", 7, 12) << range("Edit", 17, 20) << range("Edit", 13, 16)
          << range("Edit", 21, 24) << range("Edit", 25, 28);
    names << QStringList{"RadioGroup11", "RadioGroup13", "Edit29", "RadioGroup12",
                         "Edit30",       "Edit31",       "Edit32"};
    return names;
}

QStringList firmwareTabOrder() { return {"Button4", "Edit35", "Button5"}; }

// The named control that holds the focus: the focus widget or the nearest of its parents
// with one of the given names (a radio item stands for its group, the tab bar for the tab
// control); the focus widget's own name otherwise, so a stray stop shows by name.
QString focusedControl(const QStringList& names) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return QStringLiteral("(no focus)");
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (names.contains(w->objectName())) return w->objectName();
    return QStringLiteral("%1 (%2)").arg(focus->objectName(),
                                         QString::fromLatin1(focus->metaObject()->className()));
}

// Everything a key could change on the screen: texts, list lines, ticks and radio items.
QStringList screenContents(QWidget* window) {
    QStringList lines;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            lines << name + " = " + edit->text();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            lines << name + " = " + memo->toPlainText();
        else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i) lines << name + " = " + list->item(i)->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w))
            lines << name + " = " + button->text() + (button->isChecked() ? " [x]" : " [ ]");
        else if (auto* group = qobject_cast<zu::ui::RadioGroup*>(w))
            lines << name + " item " + QString::number(group->itemIndex());
    }
    return lines;
}

// Three group boxes A, B and C on one window, made in that order, each with two edits
// (A1, A2...): the tab chain starts out A1 A2 B1 B2 C1 C2.
struct ThreeGroups {
    QWidget window;
    ThreeGroups() {
        for (const char* group : {"A", "B", "C"}) {
            auto* box = new QGroupBox(&window);
            box->setObjectName(group);
            for (const char* n : {"1", "2"}) {
                auto* edit = new QLineEdit(box);
                edit->setObjectName(QString::fromLatin1(group) + n);
            }
        }
    }
    // The names of the controls that Tab visits, from the window round to it again.
    QStringList tabChain() const {
        QStringList names;
        for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus) names << w->objectName();
        return names;
    }
};

}  // namespace

class TabKeyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { zu::ui::applyLook(); }

    void chainTabOrderPutsWholeGroupsInTheGivenOrder() {
        ThreeGroups g;
        zu::ui::chainTabOrder(&g.window, {"C", "A", "B"});
        const QStringList chain = g.tabChain();
        const auto from = chain.indexOf("C1");
        QCOMPARE((chain.mid(from) + chain.mid(0, from)),
                 (QStringList{"C1", "C2", "A1", "A2", "B1", "B2"}));
    }

    // A group name that is not there is a mistake in the code: it fails at once, loudly, and
    // leaves the order as it was instead of chaining the groups it did find.
    void chainTabOrderThrowsOnAGroupItDoesNotKnow() {
        ThreeGroups g;
        const QStringList before = g.tabChain();
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 zu::ui::chainTabOrder(&g.window, {"B", "A", "GBMissing"}));
        QCOMPARE(g.tabChain(), before);
    }

    void tabVisitsEveryControlInOrderAndComesBackRound_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Programa de Teste") << 0 << consoleTabOrder();
        QTest::newRow("Programa de Configuração Remota") << 1 << configTabOrder();
        QTest::newRow("Upgrade de Firmware") << 2 << firmwareTabOrder();
    }

    void tabVisitsEveryControlInOrderAndComesBackRound() {
        QFETCH(int, tab);
        QFETCH(QStringList, order);
        zu::FakeLink link;
        zu::RecordingMessageSink messages;
        zu::Form1 form(link, messages, [](int) {});
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Text in the multi-line controls too, where a Tab typed into them would land.
        child<QPlainTextEdit>(form, "MMteclas")->setPlainText("  1    TM7\n  2    TM7");
        child<QListWidget>(form, "LBStatus")->addItem("127.0.0.1    TM7");
        child<QTabWidget>(form, "PageControl1")->setCurrentIndex(tab);
        const QStringList before = screenContents(&form);

        const QStringList round = order + kAfterTheTab;
        QWidget* first = form.findChild<QWidget*>(order.first());
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QCOMPARE(focusedControl(round), order.first());

        // Forward: the rest of the tab, "&Fechar", the tabs, and the first control again.
        QStringList visited;
        for (qsizetype i = 0; i < round.size(); ++i) {
            QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
            visited << focusedControl(round);
        }
        QCOMPARE(visited, round.mid(1) + QStringList{order.first()});

        // Backward, as the keyboard sends Shift+Tab: the same round the other way.
        QStringList back;
        for (qsizetype i = 0; i < round.size(); ++i) {
            QTest::keyClick(form.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
            back << focusedControl(round);
        }
        QStringList reversed(round.rbegin(), round.rend());
        QCOMPARE(back, reversed);

        QCOMPARE(screenContents(&form), before);
        QCOMPARE(child<QTabWidget>(form, "PageControl1")->currentIndex(), tab);
        QVERIFY(link.calls().empty());
    }
};

ZU_QTEST_MAIN(TabKeyTest)
#include "TabKeyTest.moc"

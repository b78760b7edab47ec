#include "app/Form1.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include "app/QtMessageSink.h"
#include "config/ConfigTab.h"
#include "console/ConsoleTab.h"
#include "core/Guard.h"
#include "core/Housekeeping.h"
#include "firmware/FirmwareTab.h"
#include "link/ZuCommLink.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/Picture.h"
#include "ui/ScreenPlacement.h"

namespace zu {
namespace {

// Outer size 998 x 628 on a Windows frame of 8 px borders and a 31 px caption bar: the
// client area is 982 x 589, which is also where the right-hand picture (809 + 173) ends.
constexpr int kClientWidth = 982;
constexpr int kClientHeight = 589;

// One picture serves all three tabs; the right-hand strip has its own size. Only their top
// rows show: the tab control is 600 high and tab 3's picture starts a row above its page
// (tabs 1 and 2 start lower), and the strip's control is 599 high.
const ui::PicturePart kTabPicture{QSize(801, 809), QSize(801, 601)};
const ui::PicturePart kStripPicture{QSize(173, 808), QSize(173, 599)};

}  // namespace

void Form1::drawPicturesAhead() { ui::drawDecorativePicturesAhead({kStripPicture, kTabPicture}); }

Form1::Form1() : Form1(std::make_unique<ZuCommLink>(), std::make_unique<QtMessageSink>()) {}

Form1::Form1(std::unique_ptr<Link> link, std::unique_ptr<QtMessageSink> messages)
    : Form1(*link, *messages, &sleepMs, HiddenTabs::AfterFirstPaint) {
    // Boxes stay in front of this window, centred on its screen.
    messages->setParentWindow(this);
    m_ownedLink = std::move(link);
    m_ownedMessages = std::move(messages);
}

Form1::Form1(Link& link, MessageSink& messages, std::function<void(int)> pauseMs,
             HiddenTabs hiddenTabs)
    : m_ctx{m_estado, link, messages}, m_hiddenTabs(hiddenTabs) {
    m_ctx.pauseMs = std::move(pauseMs);
    m_ctx.closeMainWindow = [this] { close(); };
    buildFrame();
    buildTimers();
    buildTabs();
    showPictures();
}

Form1::~Form1() {
    // The controls and timers reach the link and the state through the context: delete them
    // while both still exist (QWidget would only do it after these members are gone).
    const auto children = findChildren<QObject*>(Qt::FindDirectChildrenOnly);
    for (QObject* child : children) delete child;
}

void Form1::buildFrame() {
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("QUORVANE - PROGRAMAS - 2015"));
    resize(kClientWidth, kClientHeight);
    setFont(ui::windowFont());
    ui::setWhiteBackground(this);

    // Bottom to top: the strip, the tab control, the close button over its corner.
    m_stripPicture = ui::makePicture(this, "Image4", QRect(809, -3, 173, 599));
    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName("PageControl1");
    m_pageControl->setGeometry(0, 0, 809, 600);
}

void Form1::buildTimers() {
    struct TimerSetup {
        const char* name;
        int interval;
        QTimer** slot;
    };
    const TimerSetup setups[] = {{"Timer1", 50, &m_ctx.Timer1},
                                 {"Timer2", 1000, &m_ctx.Timer2},
                                 {"Timer3", 1000, &m_ctx.Timer3},
                                 {"Timer4", 1000, &m_ctx.Timer4}};
    for (const TimerSetup& setup : setups) {
        auto* timer = new QTimer(this);
        timer->setObjectName(setup.name);
        timer->setInterval(setup.interval);
        *setup.slot = timer;
    }
    wire(m_ctx.Timer3, &QTimer::timeout, this, m_ctx.messages, [this] { Timer3Timer(); });
    // The key poll and the list refresh wait for "Iniciar Sistema".
    m_ctx.Timer3->start();
    m_ctx.Timer4->start();
}

QWidget* Form1::addTabSheet(const QString& name, const QString& caption, const QRect& picture) {
    auto* sheet = new QWidget;
    sheet->setObjectName(name);
    m_pageControl->addTab(sheet, caption);

    // First child, so every control of the tab lies on top of it.
    m_tabPictures.push_back(
        ui::makePicture(sheet, QStringLiteral("Image%1").arg(m_pageControl->count()), picture));
    return sheet;
}

void Form1::buildTabs() {
    QWidget* tab1 =
        addTabSheet("TabSheet1", QStringLiteral("Programa de Teste"), QRect(-232, 8, 801, 809));
    m_tabSheet2 = addTabSheet("TabSheet2", QStringLiteral("Programa de Configuração Remota"),
                              QRect(0, 46, 801, 817));
    m_tabSheet3 =
        addTabSheet("TabSheet3", QStringLiteral("Upgrade de Firmware"), QRect(0, -1, 801, 809));
    m_pageControl->setCurrentIndex(0);

    auto* console = new ConsoleTab(tab1, m_ctx);
    // What the other tabs (and tab 1's own panels) use of tab 1's controls.
    m_ctx.terminalText = [console] { return console->terminalText(); };
    m_ctx.clearTerminalList = [console] { console->clearTerminalList(); };
    m_ctx.clearKeyList = [console] { console->clearKeyList(); };
    if (m_hiddenTabs == HiddenTabs::WithWindow) buildHiddenTabs();

    // Created last: above the tab control, and after it in the tab order.
    m_button6 = ui::makeButton(this, "Button6", QStringLiteral("&Fechar"), QRect(714, 552, 84, 36),
                               ui::msSansSerif(19, true));
    wire(m_button6, &QPushButton::clicked, this, m_ctx.messages, [this] { Button6Click(); });
}

void Form1::showPictures() {
    // Last, as the pictures may still be being drawn on another thread.
    m_stripPicture->setPixmap(ui::decorativePicture(kStripPicture));
    const QPixmap tabPicture = ui::decorativePicture(kTabPicture);
    for (QLabel* picture : m_tabPictures) picture->setPixmap(tabPicture);
}

void Form1::buildHiddenTabs() {
    if (m_hiddenTabsBuilt) return;
    m_hiddenTabsBuilt = true;
    new ConfigTab(m_tabSheet2, m_ctx);
    new FirmwareTab(m_tabSheet3, m_ctx);
    if (!m_button6) return;
    // Built after Button6: put it back at the end of the tab order, after their controls.
    QWidget* last = m_button6;
    for (QWidget* w = m_button6->nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->focusPolicy() != Qt::NoFocus) last = w;
    }
    if (last != m_button6) QWidget::setTabOrder(last, m_button6);
}

void Form1::FormClose() { m_ctx.link.ZuClose(); }

void Form1::Button6Click() { close(); }

void Form1::Timer3Timer() { zu::Timer3Timer(m_estado); }

void Form1::closeEvent(QCloseEvent* event) {
    guarded(m_ctx.messages, [this] { FormClose(); });
    event->accept();
}

void Form1::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The first paint is done once this event is handled: build the hidden tabs right after
    // it, a few milliseconds before anyone can click their tab.
    if (!m_hiddenTabsBuilt && !m_hiddenTabsQueued) {
        m_hiddenTabsQueued = true;
        QTimer::singleShot(0, this, [this] { buildHiddenTabs(); });
    }
}

void Form1::showCentred() {
    if (const QScreen* screen = this->screen()) {
        // The frame as the platform draws it, when it says before the window shows (Windows
        // does); otherwise the designer's frame around the client area.
        QMargins frame(8, 31, 8, 8);
        winId();
        if (const QWindow* handle = windowHandle(); handle && !handle->frameMargins().isNull())
            frame = handle->frameMargins();
        const QSize outer = size().grownBy(frame);
        move(ui::frameTopLeftInside(outer, screen->availableGeometry()));
    }
    show();
}

}  // namespace zu

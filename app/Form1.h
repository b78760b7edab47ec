#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/AppContext.h"
#include "core/EstadoGeral.h"

class QCloseEvent;
class QLabel;
class QPaintEvent;
class QPushButton;
class QTabWidget;
class QTimer;

namespace zu {

class Link;
class MessageSink;
class QtMessageSink;

// The main window: the frame around the three tabs, the four timers, the shared state and
// the close that closes the link. Controls have fixed positions and do not follow a resize.
class Form1 final : public QWidget {
public:
    // When the controls of tabs 2 and 3 are built: with the window, or just after the window's
    // first paint, which they take no part in (tab 1 is the active tab at start).
    enum class HiddenTabs { WithWindow, AfterFirstPaint };

    // Starts drawing the window's decorative pictures on another thread, so a window built
    // later finds them ready; main() calls it once the application exists, before the window.
    static void drawPicturesAhead();

    // Production: the zucomm link, real message boxes, real pauses; tabs 2 and 3 built after
    // the first paint, so the window shows sooner.
    Form1();
    // With the link, the message boxes and the pause a test supplies (not owned).
    Form1(Link& link, MessageSink& messages, std::function<void(int)> pauseMs,
          HiddenTabs hiddenTabs = HiddenTabs::WithWindow);
    ~Form1() override;

    // Close event: closes the link; the close goes ahead.
    void FormClose();
    // Press of "&Fechar": closes the window like its close box.
    void Button6Click();
    // Tick of Timer3: the housekeeping tick.
    void Timer3Timer();

    // Shows the window centred on its screen by its outer size (998 x 628 with a Windows frame).
    void showCentred();

    AppContext& context() { return m_ctx; }
    EstadoGeral& estado() { return m_estado; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Form1(std::unique_ptr<Link> link, std::unique_ptr<QtMessageSink> messages);
    void buildFrame();
    void buildTimers();
    void buildTabs();
    void buildHiddenTabs();
    void showPictures();
    QWidget* addTabSheet(const QString& name, const QString& caption, const QRect& picture);

    std::unique_ptr<Link> m_ownedLink;
    std::unique_ptr<MessageSink> m_ownedMessages;
    EstadoGeral m_estado;
    AppContext m_ctx;
    QTabWidget* m_pageControl = nullptr;
    QPushButton* m_button6 = nullptr;
    QLabel* m_stripPicture = nullptr;
    std::vector<QLabel*> m_tabPictures;
    QWidget* m_tabSheet2 = nullptr;
    QWidget* m_tabSheet3 = nullptr;
    HiddenTabs m_hiddenTabs = HiddenTabs::WithWindow;
    bool m_hiddenTabsBuilt = false;
    bool m_hiddenTabsQueued = false;
};

}  // namespace zu

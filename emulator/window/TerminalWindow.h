#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "emulator/Terminal.h"
#include "emulator/loader/TftpWriteServer.h"
#include "emulator/window/PortLog.h"

class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace zu::emu {

class KeypadWidget;
class LcdDisplay;
class StatusLed;

// The window of one emulated terminal: its display, keypad, barcode reader, scale,
// ports, actuation output, configuration record and link state. The terminal belongs to
// an Emulator that outlives the window. Changes arrive on the emulator's I/O thread and
// are posted to the GUI thread; the widgets are touched only there.
class TerminalWindow final : public QWidget {
public:
    explicit TerminalWindow(Terminal& terminal, QWidget* parent = nullptr);
    ~TerminalWindow() override;

    // Reads the terminal's state into the widgets (GUI thread only).
    void refresh();

    void sendBarcode();
    void applyWeight();
    // The firmware-loading mode is a visual state only: the display shows that the
    // terminal waits for an upload and the keypad is off.
    void setFirmwareMode(bool on);
    // Makes the firmware-loading mode real: `status` reads the TFTP server listening at
    // `where` (any thread may serve it); while the mode is on, the display shows the
    // upload's progress, then the image's size and CRC-32.
    void setFirmwareSource(std::function<tftp::TransferStatus()> status, const QString& where);
    // Reads the server's state into the display and the label (the poll timer's tick).
    void refreshFirmware();
    QString firmwareText() const;

    LcdDisplay* display() const { return m_display; }
    KeypadWidget* keypad() const { return m_keypad; }
    // The state line as shown, e.g. "Conectado no slot 0".
    QString stateText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shared with the change listener, which may still run on the I/O thread while the
    // window goes away: the lock makes "post to the window" and "window gone" exclusive.
    struct Bridge {
        std::mutex mutex;
        TerminalWindow* window = nullptr;
        std::atomic<bool> queued{false};
    };

    void build();
    QLayout* buildStateRow();
    QWidget* buildFirmwareLabel();
    QWidget* buildKeypad();
    QWidget* buildPeripherals();
    void addReaderRow(QGridLayout* grid, QWidget* side);
    void addScaleRows(QGridLayout* grid, QWidget* side);
    void addOutputRows(QGridLayout* grid, QWidget* side);
    QWidget* buildPortTabs();
    void refreshState(const TerminalSnapshot& state);
    void refreshPorts(const TerminalSnapshot& state);
    void refreshRecord(const TerminalSnapshot& state);
    void pressKey(uint8_t code);

    Terminal& m_terminal;
    std::shared_ptr<Bridge> m_bridge;
    bool m_firmwareMode = false;
    std::function<tftp::TransferStatus()> m_firmwareStatus;
    QString m_firmwareWhere;
    QTimer* m_firmwarePoll = nullptr;
    uint64_t m_shownRevision = ~uint64_t{0};
    PortLogFollower m_serialFollower;
    PortLogFollower m_parallelFollower;
    std::string m_shownRecord;
    std::string m_shownWrite;
    int m_shownWrites = -1;
    int m_shownRejected = -1;
    QString m_lastWriteTime;

    LcdDisplay* m_display = nullptr;
    KeypadWidget* m_keypad = nullptr;
    StatusLed* m_linkLed = nullptr;
    QLabel* m_stateLabel = nullptr;
    QPushButton* m_firmwareButton = nullptr;
    QLabel* m_firmwareLabel = nullptr;
    QLineEdit* m_barcodeEdit = nullptr;
    QLineEdit* m_weightEdit = nullptr;
    QLabel* m_scaleLabel = nullptr;
    StatusLed* m_actuationLed = nullptr;
    QLabel* m_actuationLabel = nullptr;
    QLabel* m_serialLabel = nullptr;
    QPlainTextEdit* m_serialLog = nullptr;
    QPlainTextEdit* m_parallelLog = nullptr;
    QPlainTextEdit* m_recordText = nullptr;
};

}  // namespace zu::emu

/*
 * Shows one terminal and passes the user's input to it. Changes travel one way: the terminal's
 * listener queues a refresh, which takes a snapshot and spreads it over the display, keypad,
 * lamps, port logs and record text. Input travels the other way, from the keypad, the PC keyboard
 * and the two edit fields to calls on the terminal. A shared bridge joins the listener to the
 * window and stays valid for as long as either holds it. In firmware mode the display shows
 * loading text instead of the terminal's lines, and keys and barcodes are held back.
 */
#include "emulator/window/TerminalWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

#include "emulator/ConfigRecord.h"
#include "emulator/TerminalDevice.h"
#include "emulator/loader/FirmwareScreen.h"
#include "emulator/window/KeypadWidget.h"
#include "emulator/window/LcdDisplay.h"
#include "emulator/window/RecordView.h"
#include "emulator/window/StatusLed.h"

namespace zu::emu {

namespace {

constexpr int kPanelLineLimit = 2000;

QString nowText() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")); }

QPlainTextEdit* makeLogView(const QString& name, QWidget* parent) {
    auto* view = new QPlainTextEdit(parent);
    view->setObjectName(name);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setMaximumBlockCount(kPanelLineLimit);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Focus by click alone keeps Tab from moving the keyboard into a log.
    view->setFocusPolicy(Qt::ClickFocus);
    return view;
}

// The firmware-loading screen, cut or padded to the display's size.
std::vector<std::string> firmwareScreen(int rows, int columns) {
    const std::string lines[] = {"CARGA FIRMWARE", ZU_IPUPGRADE, "AGUARDANDO TFTP", ""};
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r) {
        std::string line = r < 4 ? lines[r] : "";
        // On 16 columns "AGUARDANDO TFTP" (15 characters) gets one blank; on a narrower display it
        // is cut. Rows past the fourth are blank.
        line.resize(static_cast<size_t>(columns), ' ');
        out.push_back(line);
    }
    return out;
}

}  // namespace

// The order matters: the widgets must exist before anything refreshes them, and the bridge must
// know the window before the listener is installed, or an early change would find no window to
// refresh. The listener holds its own reference to the bridge, so a call still running while the
// window is destroyed finds a valid mutex and a null pointer. The last refresh fills the widgets
// without waiting for a change.
TerminalWindow::TerminalWindow(Terminal& terminal, QWidget* parent)
    : QWidget(parent), m_terminal(terminal), m_bridge(std::make_shared<Bridge>()) {
    setObjectName(QStringLiteral("TerminalWindow%1").arg(terminal.number()));
    setWindowTitle(QStringLiteral("zuemu - terminal %1").arg(terminal.number()));
    setFocusPolicy(Qt::StrongFocus);
    build();
    m_bridge->window = this;
    m_terminal.setChangeListener([bridge = m_bridge] {
        // Many changes in a burst make one refresh.
        if (bridge->queued.exchange(true)) return;
        // The lock is held while the call is posted, so the window cannot be destroyed between the
        // test and the post. The queued connection runs refresh later in the window's own thread,
        // where widgets may be touched, and Qt drops the posted call if the window is gone by
        // then.
        std::lock_guard lock(bridge->mutex);
        if (!bridge->window) return;
        QMetaObject::invokeMethod(
            bridge->window, [window = bridge->window] { window->refresh(); }, Qt::QueuedConnection);
    });
    refresh();
}

// Removing the listener comes first, then the pointer is cleared under the lock, which waits for a
// listener that is just posting. A listener that gets the lock later sees null and does nothing.
TerminalWindow::~TerminalWindow() {
    m_terminal.setChangeListener({});
    std::lock_guard lock(m_bridge->mutex);
    m_bridge->window = nullptr;
}

void TerminalWindow::build() {
    auto* root = new QVBoxLayout(this);
    root->addLayout(buildStateRow());
    root->addWidget(buildFirmwareLabel());

    m_display = new LcdDisplay(this);
    root->addWidget(m_display, 0, Qt::AlignHCenter);

    auto* middle = new QHBoxLayout;
    middle->addWidget(buildKeypad(), 1);
    middle->addWidget(buildPeripherals(), 1);
    root->addLayout(middle);

    // With the sole stretch factor in this layout, the tabs take the height gained when the window
    // grows.
    root->addWidget(buildPortTabs(), 1);
}

// The link's LED and state line, and the firmware-loading mode's switch.
QLayout* TerminalWindow::buildStateRow() {
    auto* top = new QHBoxLayout;
    m_linkLed = new StatusLed(QColor(0x2e, 0xc4, 0x4a), this);
    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("StateLabel"));
    m_firmwareButton = new QPushButton(QStringLiteral("Modo carga de firmware"), this);
    m_firmwareButton->setObjectName(QStringLiteral("FirmwareMode"));
    m_firmwareButton->setCheckable(true);
    m_firmwareButton->setFocusPolicy(Qt::NoFocus);
    connect(m_firmwareButton, &QPushButton::toggled, this, &TerminalWindow::setFirmwareMode);
    top->addWidget(m_linkLed);
    top->addWidget(m_stateLabel, 1);
    top->addWidget(m_firmwareButton);
    return top;
}

// What the firmware-loading mode waits for; hidden outside the mode.
QWidget* TerminalWindow::buildFirmwareLabel() {
    m_firmwareLabel = new QLabel(
        QStringLiteral("Aguardando upload TFTP em %1 (somente visual)").arg(ZU_IPUPGRADE), this);
    m_firmwareLabel->setObjectName(QStringLiteral("FirmwareLabel"));
    m_firmwareLabel->setStyleSheet(QStringLiteral("color: #b35c00; font-weight: bold"));
    m_firmwareLabel->hide();
    return m_firmwareLabel;
}

QWidget* TerminalWindow::buildKeypad() {
    auto* keys = new QGroupBox(QStringLiteral("Teclado"), this);
    auto* keysLayout = new QVBoxLayout(keys);
    m_keypad = new KeypadWidget(keys);
    m_keypad->setKeyHandler([this](uint8_t code) { pressKey(code); });
    keysLayout->addWidget(m_keypad);
    return keys;
}

// The barcode reader, the scale, the actuation output and the serial port, one row each.
QWidget* TerminalWindow::buildPeripherals() {
    auto* side = new QGroupBox(QStringLiteral("Periféricos"), this);
    auto* grid = new QGridLayout(side);
    addReaderRow(grid, side);
    addScaleRows(grid, side);
    addOutputRows(grid, side);
    // Rows 0 to 4 hold the controls; the empty row 5 takes the spare height and keeps them
    // together at the top.
    grid->setRowStretch(5, 1);
    return side;
}

void TerminalWindow::addReaderRow(QGridLayout* grid, QWidget* side) {
    m_barcodeEdit = new QLineEdit(side);
    m_barcodeEdit->setObjectName(QStringLiteral("BarcodeEdit"));
    m_barcodeEdit->setPlaceholderText(QStringLiteral("código de barras"));
    m_barcodeEdit->setMinimumWidth(150);
    auto* barcodeButton = new QPushButton(QStringLiteral("Ler"), side);
    barcodeButton->setObjectName(QStringLiteral("BarcodeSend"));
    barcodeButton->setFocusPolicy(Qt::NoFocus);
    connect(barcodeButton, &QPushButton::clicked, this, &TerminalWindow::sendBarcode);
    connect(m_barcodeEdit, &QLineEdit::returnPressed, this, &TerminalWindow::sendBarcode);
    grid->addWidget(new QLabel(QStringLiteral("Leitor:"), side), 0, 0);
    grid->addWidget(m_barcodeEdit, 0, 1);
    grid->addWidget(barcodeButton, 0, 2);
}

// The scale's answer, and below it how many queries it had.
void TerminalWindow::addScaleRows(QGridLayout* grid, QWidget* side) {
    // The length is passed along so that the text need not end in a zero. The weight is merely
    // shown here; this window sets nothing on the terminal until applyWeight runs.
    m_weightEdit = new QLineEdit(
        QString::fromUtf8(TerminalDevice::kDefaultShownWeight.data(),
                          static_cast<qsizetype>(TerminalDevice::kDefaultShownWeight.size())),
        side);
    m_weightEdit->setObjectName(QStringLiteral("WeightEdit"));
    m_weightEdit->setMinimumWidth(150);
    auto* weightButton = new QPushButton(QStringLiteral("Aplicar"), side);
    weightButton->setObjectName(QStringLiteral("WeightApply"));
    weightButton->setFocusPolicy(Qt::NoFocus);
    connect(weightButton, &QPushButton::clicked, this, &TerminalWindow::applyWeight);
    connect(m_weightEdit, &QLineEdit::returnPressed, this, &TerminalWindow::applyWeight);
    grid->addWidget(new QLabel(QStringLiteral("Balança:"), side), 1, 0);
    grid->addWidget(m_weightEdit, 1, 1);
    grid->addWidget(weightButton, 1, 2);
    m_scaleLabel = new QLabel(side);
    grid->addWidget(m_scaleLabel, 2, 1, 1, 2);
}

// The actuation output's LED and state, and whether the serial port is open.
void TerminalWindow::addOutputRows(QGridLayout* grid, QWidget* side) {
    auto* actuation = new QHBoxLayout;
    m_actuationLed = new StatusLed(QColor(0xe5, 0x2b, 0x2b), side);
    m_actuationLed->setObjectName(QStringLiteral("ActuationLed"));
    m_actuationLabel = new QLabel(side);
    actuation->addWidget(m_actuationLed);
    actuation->addWidget(m_actuationLabel, 1);
    grid->addWidget(new QLabel(QStringLiteral("Acionamento:"), side), 3, 0);
    grid->addLayout(actuation, 3, 1, 1, 2);
    m_serialLabel = new QLabel(side);
    grid->addWidget(new QLabel(QStringLiteral("Serial:"), side), 4, 0);
    grid->addWidget(m_serialLabel, 4, 1, 1, 2);
}

// What the terminal printed on its serial and parallel ports, and its configuration record.
QWidget* TerminalWindow::buildPortTabs() {
    auto* tabs = new QTabWidget(this);
    tabs->setFocusPolicy(Qt::NoFocus);
    m_serialLog = makeLogView(QStringLiteral("SerialLog"), tabs);
    m_parallelLog = makeLogView(QStringLiteral("ParallelLog"), tabs);
    m_recordText = makeLogView(QStringLiteral("RecordText"), tabs);
    tabs->addTab(m_serialLog, QStringLiteral("Saída serial"));
    tabs->addTab(m_parallelLog, QStringLiteral("Saída paralela"));
    tabs->addTab(m_recordText, QStringLiteral("Configuração"));
    tabs->setMinimumSize(640, 170);
    return tabs;
}

QString TerminalWindow::stateText() const { return m_stateLabel->text(); }

void TerminalWindow::refresh() {
    // Cleared before the snapshot is taken: a change that comes during the refresh then queues
    // another one. Cleared afterwards, such a change would find the flag set and stay unseen until
    // the next.
    m_bridge->queued = false;
    // One look at the terminal per refresh: every widget shows the same moment.
    TerminalSnapshot state = m_terminal.snapshot();
    // Runs before the revision test, so the state line and link lamp are set at each refresh.
    refreshState(state);
    if (state.revision == m_shownRevision) return;
    m_shownRevision = state.revision;

    const std::string& record = state.configRecord;
    // In firmware mode the display belongs to the loading screen; the other widgets keep following
    // the terminal.
    if (!m_firmwareMode) {
        LcdSnapshot snapshot;
        // The lines can be moved out because nothing after this reads them; record still refers
        // into state, which must live to the end of the method.
        snapshot.lines = std::move(state.displayLines);
        snapshot.cursorLine = state.cursorLine;
        snapshot.cursorColumn = state.cursorColumn;
        // The style comes from the record, the position from the snapshot: a byte of 1 gives the
        // fixed underline.
        snapshot.cursor =
            cursorStyleFromByte(record::byteAt(record, proto::record::kTipoCursor.position));
        m_display->setSnapshot(std::move(snapshot));
    }
    m_keypad->setKeys(state.keyboard, record);
    m_actuationLed->setOn(state.actuationOn);
    m_actuationLabel->setText(state.actuationOn ? QStringLiteral("ligado")
                                                : QStringLiteral("desligado"));
    m_serialLabel->setText(state.serialOpen ? QStringLiteral("aberta") : QStringLiteral("fechada"));
    m_scaleLabel->setText(QStringLiteral("consultas da balança: %1").arg(state.scaleQueries));
    refreshPorts(state);
    refreshRecord(state);
}

void TerminalWindow::refreshState(const TerminalSnapshot& state) {
    const TerminalOptions& options = m_terminal.options();
    const QString where =
        QStringLiteral("%1:%2").arg(QString::fromStdString(options.host)).arg(options.port);
    QString text;
    switch (state.state) {
        case TerminalLinkState::Connecting:
            text = QStringLiteral("Conectando a %1...").arg(where);
            break;
        case TerminalLinkState::Connected:
            text = QStringLiteral("Conectado no slot %1 (%2)").arg(state.slot).arg(where);
            break;
        case TerminalLinkState::Rebooting:
            text = QStringLiteral("Reiniciando (nova configuração)");
            break;
        case TerminalLinkState::Refused:
            text = QStringLiteral("Recusado pelo host (motivo %1), nova tentativa em breve")
                       .arg(state.refuseReason);
            break;
        case TerminalLinkState::Stopped:
            text = QStringLiteral("Parado");
            break;
    }
    m_stateLabel->setText(QStringLiteral("Terminal %1 - %2").arg(options.number).arg(text));
    m_linkLed->setOn(state.state == TerminalLinkState::Connected);
}

void TerminalWindow::refreshPorts(const TerminalSnapshot& state) {
    const auto append = [](QPlainTextEdit* view, PortLogFollower& follower,
                           const std::string& log) {
        // The stamp below is the time of this refresh, so bytes of several quick changes may share
        // one entry.
        const std::string added = follower.take(log);
        if (added.empty()) return;
        std::string entry = formatPortEntry(nowText().toStdString(), added);
        // appendPlainText starts a new paragraph by itself, so the final newline would add a blank
        // line.
        if (!entry.empty() && entry.back() == '\n') entry.pop_back();
        view->appendPlainText(QString::fromStdString(entry));
    };
    append(m_serialLog, m_serialFollower, state.serialLog);
    append(m_parallelLog, m_parallelFollower, state.parallelLog);
}

void TerminalWindow::refreshRecord(const TerminalSnapshot& state) {
    const std::string& record = state.configRecord;
    const std::string& lastWrite = state.lastConfigWrite;
    const int writes = state.configWrites;
    const int rejected = state.rejectedConfigWrites;
    // setPlainText resets the scroll position and selection, so the text is left alone unless
    // something it shows has changed.
    if (record == m_shownRecord && lastWrite == m_shownWrite && writes == m_shownWrites &&
        rejected == m_shownRejected)
        return;
    // The time is that of the refresh which sees the count change, so the test must come before
    // the shown counts are overwritten below. A negative shown count takes no time.
    if (writes != m_shownWrites && m_shownWrites >= 0) m_lastWriteTime = nowText();
    if (rejected != m_shownRejected && m_shownRejected >= 0) m_lastWriteTime = nowText();
    m_shownRecord = record;
    m_shownWrite = lastWrite;
    m_shownWrites = writes;
    m_shownRejected = rejected;

    std::string text = recordSummary(record);
    text += "\n" + recordHexDump(record);
    text += "\nÚltima gravação recebida";
    if (lastWrite.empty()) {
        text += ": nenhuma\n";
    } else {
        text += " (" + std::to_string(lastWrite.size()) + " bytes";
        if (!m_lastWriteTime.isEmpty()) text += ", " + m_lastWriteTime.toStdString();
        text += "; aplicadas " + std::to_string(writes) + ", rejeitadas " +
                std::to_string(rejected) + "):\n" + recordHexDump(lastWrite);
    }
    m_recordText->setPlainText(QString::fromStdString(text));
}

// Works from the button and from code alike. Called from code with true while the button is up, it
// checks the button, whose toggled signal calls this method again; that inner call makes the whole
// switch, and the outer one then finds the mode already set and returns. Called by the button, the
// check state already matches.
void TerminalWindow::setFirmwareMode(bool on) {
    if (on != m_firmwareButton->isChecked()) m_firmwareButton->setChecked(on);  // re-enters
    if (on == m_firmwareMode) return;
    m_firmwareMode = on;
    m_firmwareLabel->setVisible(on);
    m_keypad->setEnabled(!on);
    // With a source set, the timer keeps the loading screen current; without one, a fixed screen
    // is drawn once, in the size the display has at that moment.
    if (m_firmwareStatus) {
        if (on) {
            refreshFirmware();
            m_firmwarePoll->start();
        } else {
            m_firmwarePoll->stop();
        }
    } else if (on) {
        LcdSnapshot snapshot;
        snapshot.lines = firmwareScreen(m_display->rows(), m_display->columns());
        m_display->setSnapshot(std::move(snapshot));
    }
    // All bits set is a revision not expected from the terminal. Without this, a terminal that had
    // not changed would make refresh return early, and the loading screen would stay after the
    // mode ends.
    m_shownRevision = ~uint64_t{0};  // leaving the mode shows the buffer again
    refresh();
}

// A second call replaces the source and its label text but keeps the one timer, as another timer
// would poll twice. Polling starts here only if the mode is already on; otherwise setFirmwareMode
// starts it.
void TerminalWindow::setFirmwareSource(std::function<tftp::TransferStatus()> status,
                                       const QString& where) {
    m_firmwareStatus = std::move(status);
    m_firmwareWhere = where;
    if (!m_firmwarePoll) {
        m_firmwarePoll = new QTimer(this);
        m_firmwarePoll->setInterval(200);
        connect(m_firmwarePoll, &QTimer::timeout, this, &TerminalWindow::refreshFirmware);
    }
    if (m_firmwareMode) {
        refreshFirmware();
        m_firmwarePoll->start();
    }
}

void TerminalWindow::refreshFirmware() {
    if (!m_firmwareMode || !m_firmwareStatus) return;
    const tftp::TransferStatus status = m_firmwareStatus();
    // The default cursor style, None, hides the cursor on the loading screen.
    LcdSnapshot snapshot;
    snapshot.lines = tftp::firmwareScreen(status, m_display->rows(), m_display->columns());
    if (!(snapshot == m_display->snapshot())) m_display->setSnapshot(std::move(snapshot));
    QString text;
    using Phase = tftp::TransferStatus::Phase;
    switch (status.phase) {
        case Phase::Waiting:
            text = QStringLiteral("Aguardando upload TFTP em %1").arg(m_firmwareWhere);
            break;
        case Phase::Receiving:
            text = status.announced
                       ? QStringLiteral("Recebendo firmware: %1 de %2 bytes")
                             .arg(status.received)
                             .arg(*status.announced)
                       : QStringLiteral("Recebendo firmware: %1 bytes").arg(status.received);
            break;
        case Phase::Done:
            text = QStringLiteral("Firmware recebido: %1 bytes, CRC-32 %2")
                       .arg(status.received)
                       .arg(QString::fromStdString(tftp::crcText(status.crc32)));
            break;
        case Phase::Failed:
            text = QStringLiteral("Falha na carga: %1").arg(QString::fromStdString(status.error));
            break;
    }
    if (m_firmwareLabel->text() != text) m_firmwareLabel->setText(text);
}

QString TerminalWindow::firmwareText() const { return m_firmwareLabel->text(); }

void TerminalWindow::sendBarcode() {
    const QByteArray code = m_barcodeEdit->text().toLatin1();
    // In firmware mode the text stays in the field, since the return comes before the clearing.
    if (code.isEmpty() || m_firmwareMode) return;
    m_terminal.typeBarcode(std::string_view(code.constData(), static_cast<size_t>(code.size())));
    m_barcodeEdit->clear();
}

// Unlike keys and barcodes, the weight is also applied in firmware mode.
void TerminalWindow::applyWeight() {
    const QByteArray weight = m_weightEdit->text().toLatin1();
    m_terminal.setWeight(TerminalDevice::weightLine(weight.toStdString()));
}

void TerminalWindow::pressKey(uint8_t code) {
    if (m_firmwareMode || code == 0) return;
    m_terminal.pressKey(code);
}

void TerminalWindow::keyPressEvent(QKeyEvent* event) {
    // Keys a line edit did not take (its Enter, for one) are not meant for the terminal.
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        QWidget::keyPressEvent(event);
        return;
    }
    const QByteArray text = event->text().toLatin1();
    // The keyboard type and record are read from the terminal at each press, so a new
    // configuration counts even before the next refresh redraws the keypad. F5, for example,
    // yields the record's Fn code.
    const uint8_t code = pcKeyCode(event->key(), text.toStdString(), m_terminal.keyboard(),
                                   m_terminal.configRecord());
    if (code == 0 || m_firmwareMode) {
        QWidget::keyPressEvent(event);
        return;
    }
    pressKey(code);
    event->accept();
}

}  // namespace zu::emu

#include "ui/RadioGroup.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>
#include <memory>

#include "ui/Controls.h"
#include "ui/GroupBoxStyle.h"

namespace zu::ui {
namespace {

// Room kept for the caption above the items and for the frame on the other sides.
constexpr int kCaptionRoom = 13;
constexpr int kFrameRoom = 4;

}  // namespace

RadioGroup::RadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this)), m_columns(std::max(1, columns)) {
    useGroupBoxStyle(this);
    setWhiteBackground(this);

    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(QStringLiteral("item%1").arg(i));
        m_group->addButton(button, i);
        button->installEventFilter(this);
        m_items.push_back(button);
    }
    m_group->setExclusive(true);
    layoutItems();
}

int RadioGroup::itemIndex() const { return m_group->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    if (m_items.empty()) return;
    // Checking one item unchecks another: keep both quiet.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    blockers.push_back(std::make_unique<QSignalBlocker>(m_group));
    for (QRadioButton* button : m_items)
        blockers.push_back(std::make_unique<QSignalBlocker>(button));
    if (index < 0) {
        // An exclusive group refuses to uncheck its checked button.
        m_group->setExclusive(false);
        for (QRadioButton* button : m_items) button->setChecked(false);
        m_group->setExclusive(true);
        return;
    }
    m_items[static_cast<size_t>(std::min(index, count() - 1))]->setChecked(true);
}

QRadioButton* RadioGroup::item(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return m_items[static_cast<size_t>(index)];
}

void RadioGroup::setItemFont(const QFont& font) {
    for (QRadioButton* button : m_items) button->setFont(font);
    layoutItems();
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    layoutItems();
}

bool RadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QGroupBox::eventFilter(watched, event);
    int step = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        default:
            return QGroupBox::eventFilter(watched, event);
    }
    // Qt's own arrow handling looks for the nearest item on screen in the arrow's direction,
    // so in a single row Up and Down found nothing.
    const auto it = std::find(m_items.begin(), m_items.end(), watched);
    if (it == m_items.end()) return QGroupBox::eventFilter(watched, event);
    return moveFrom(static_cast<int>(it - m_items.begin()), step);
}

bool RadioGroup::moveFrom(int from, int step) {
    for (int i = 1; i < count(); ++i) {
        QRadioButton* next = m_items[static_cast<size_t>((from + step * i + count()) % count())];
        if (!next->isEnabled() || next->isHidden()) continue;
        next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        next->click();  // as the user's choice: the group's signals run
        return true;
    }
    return false;
}

void RadioGroup::layoutItems() {
    if (m_items.empty()) return;
    const int rows = (count() + m_columns - 1) / m_columns;
    const int left = kFrameRoom + 4;
    const int top = kCaptionRoom;
    const int usableWidth = std::max(1, width() - left - kFrameRoom);
    const int usableHeight = std::max(1, height() - top - kFrameRoom);
    const int columnWidth = usableWidth / m_columns;
    // Each item takes its whole row, as on Windows: the circle, taller than a small text,
    // is centred in it and never cut.
    const int rowHeight = usableHeight / rows;
    for (int i = 0; i < count(); ++i) {
        const int column = i / rows;
        const int row = i % rows;
        m_items[static_cast<size_t>(i)]->setGeometry(left + column * columnWidth,
                                                     top + row * rowHeight, columnWidth, rowHeight);
    }
}

}  // namespace zu::ui

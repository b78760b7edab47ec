#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace zu::ui {

// A titled box of radio items laid out in columns, filled column by column, with an item
// index in place of per-button state: -1 is "no item selected", and an index past the last
// item selects the last item. Selecting an item from code runs no handler. The arrow keys
// move as in a Windows radio group: Up and Left to the previous item, Down and Right to the
// next, in item order and round within the group, selecting the item they reach.
class RadioGroup : public QGroupBox {
    Q_OBJECT

public:
    RadioGroup(const QString& title, const QStringList& items, int columns,
               QWidget* parent = nullptr);

    int itemIndex() const;
    // Past the last item selects the last item; any negative index clears the selection.
    void setItemIndex(int index);

    int count() const { return static_cast<int>(m_items.size()); }
    int columns() const { return m_columns; }
    QRadioButton* item(int index) const;
    // The items' font; the box's own font (setFont) is the caption's.
    void setItemFont(const QFont& font);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutItems();
    // Moves the focus and the selection from item `from` by `step` (+1 or -1), past the items
    // that cannot take the focus. False when no other item can.
    bool moveFrom(int from, int step);

    QButtonGroup* m_group;
    std::vector<QRadioButton*> m_items;
    int m_columns;
};

}  // namespace zu::ui

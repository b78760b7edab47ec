#pragma once

#include <QHash>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace zu {

namespace ui {
class RadioGroup;
}

// The controls the configuration tab built from its screen table, by name, each with the type
// the tab uses it as. Asking for a name the table does not have, or for a control as a kind it
// is not, is a mistake in the code: the look-up throws std::logic_error.
class ScreenControls {
public:
    // A control as it was made: the widget, and its own type where the tab uses one.
    struct Made {
        Made() = default;
        Made(QWidget* widget);
        Made(QPushButton* button);
        Made(QLineEdit* edit);
        Made(ui::RadioGroup* radioGroup);

        QWidget* widget = nullptr;
        QPushButton* button = nullptr;
        QLineEdit* edit = nullptr;
        ui::RadioGroup* radioGroup = nullptr;
    };

    void add(const QString& name, const Made& control);

    QWidget* widget(const QString& name) const;
    QPushButton* button(const QString& name) const;
    QLineEdit* edit(const QString& name) const;
    ui::RadioGroup* radioGroup(const QString& name) const;

private:
    const Made& made(const QString& name) const;

    QHash<QString, Made> m_controls;
};

}  // namespace zu

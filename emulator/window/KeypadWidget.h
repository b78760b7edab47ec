#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "emulator/Types.h"
#include "emulator/window/KeypadLayout.h"

class QGridLayout;

namespace zu::emu {

// The terminal's keypad as push buttons; a click sends the key's code to the handler.
// Buttons take no focus, so the PC keyboard keeps typing into the window.
class KeypadWidget final : public QWidget {
public:
    explicit KeypadWidget(QWidget* parent = nullptr);

    // Rebuilds the keys when the keyboard type or the record's key codes changed.
    void setKeys(Keyboard keyboard, const std::string& record);
    void setKeyHandler(std::function<void(uint8_t)> handler) { m_handler = std::move(handler); }
    const KeyRows& keys() const { return m_rows; }

private:
    void rebuild();

    QGridLayout* m_grid;
    KeyRows m_rows;
    bool m_built = false;
    std::function<void(uint8_t)> m_handler;
};

}  // namespace zu::emu

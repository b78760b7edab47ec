// The example of docs/sdk.md in C++: opens the link, waits for a terminal, greets it on its
// display, shows each key pressed on the display's second line, and closes the link when the
// terminal sends Enter (key code 13) or leaves. Standard output tells the port and each step.
#include <chrono>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <zucomm.hpp>

namespace {

constexpr uint8_t kEnter = 13;

// The line that shows a key: its character (Windows-1252) and its code, padded to clear what
// the line showed before.
std::string keyLine(uint8_t key) {
    const char shown = key < 32 ? '?' : static_cast<char>(key);
    std::string line = "Tecla: " + std::string(1, shown) + " (" + std::to_string(key) + ")";
    line.resize(16, ' ');
    return line;
}

}  // namespace

int main() {
    try {
        zucomm::Link link;  // ZUCOMM_PORT and ZUCOMM_BIND say where it listens
        std::cout << "port " << link.port() << std::endl;

        // A terminal holds a slot once the link has welcomed it: the first slot with an address.
        int slot = -1;
        while (slot < 0) {
            for (int s = 0; s < link.slots() && slot < 0; ++s) {
                if (!link.address(static_cast<uint8_t>(s)).empty()) slot = s;
            }
            if (slot < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const std::string number = link.number(static_cast<uint8_t>(slot));
        const int terminal = std::stoi(number);
        std::cout << "terminal " << terminal << " in slot " << slot << std::endl;

        link.clearDisplay(terminal);
        link.showText(terminal, "Ola! Tecle algo");

        // Every call returns at once: take every key that waits, then look again a little later.
        for (;;) {
            for (uint8_t key; (key = link.key(static_cast<uint8_t>(terminal))) != 0;) {
                std::cout << "key " << int{key} << std::endl;
                if (key == kEnter) {
                    std::cout << "closing" << std::endl;
                    return 0;  // the Link closes the link
                }
                link.moveCursor(terminal, 1, 0);
                link.showText(terminal, keyLine(key));
            }
            if (link.number(static_cast<uint8_t>(slot)) != number) {
                std::cout << "terminal " << terminal << " left" << std::endl;
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

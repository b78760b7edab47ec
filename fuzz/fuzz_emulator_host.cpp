// Feeds arbitrary host bytes into an emulated terminal's connection handling: framing,
// validation, welcome/refuse and every peripheral frame. Checks that the display and
// the record stay well-formed whatever arrives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "emulator/ConfigRecord.h"
#include "emulator/HostStream.h"

using namespace zu::emu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte: display kind, whether a WELCOME comes first (so the fuzzer reaches the
    // peripherals at once) and the chunk size the bytes arrive in.
    const uint8_t control = data[0];
    std::span<const uint8_t> bytes(data + 1, size - 1);

    TerminalOptions options;
    options.display = static_cast<Display>(control % 3);
    options.logLimit = 256;
    TerminalDevice device(options);
    HostStream stream(device);
    HostStream::Result result;
    if (control & 0x04) {
        const uint8_t welcome[] = {0x00, 0x03, 0x81, 0x01, 0x00};
        stream.receive(welcome, result);
    }
    const size_t chunk = 1 + (control >> 3);
    while (!bytes.empty() && !result.finished()) {
        const size_t n = bytes.size() < chunk ? bytes.size() : chunk;
        stream.receive(bytes.first(n), result);
        bytes = bytes.subspan(n);
    }

    const auto& screen = device.screen();
    const auto size2 = displaySize(screen.display());
    const auto lines = screen.lines();
    if (static_cast<int>(lines.size()) != size2.rows) std::abort();
    for (const auto& line : lines)
        if (static_cast<int>(line.size()) != size2.columns) std::abort();
    if (screen.cursorLine() < 0 || screen.cursorLine() >= size2.rows) std::abort();
    if (screen.cursorColumn() < 0 || screen.cursorColumn() >= size2.columns) std::abort();
    if (!record::validSize(device.configRecord().size())) std::abort();
    if (device.serialLog().bytes().size() > 256 || device.parallelLog().bytes().size() > 256)
        std::abort();
    return 0;
}

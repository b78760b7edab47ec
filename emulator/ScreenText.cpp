/*
 * Turns the display's single-byte characters into UTF-8 and draws a frame around them.
 * renderScreen() passes each line through consoleText(), which maps every byte to exactly one
 * character, so the columns still line up.
 */
#include "emulator/ScreenText.h"

#include <cstdint>

namespace zu::emu {

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; 0 where the byte is undefined.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Encodes in one to three bytes, which is enough for values up to 0xFFFF; the table above stays
// below that. For example, byte 0x80 maps to 0x20AC and goes out as E2 82 AC, while 0xE9 goes out
// as C3 A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string consoleText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char byte : bytes) {
        const auto b = static_cast<uint8_t>(byte);
        char32_t c = b;
        // Control bytes are replaced because a console would act on them and break the picture.
        if (b < 0x20 || b == 0x7F)
            c = '.';
        else if (b >= 0x80 && b < 0xA0)
            c = kHigh[b - 0x80] ? kHigh[b - 0x80] : U'.';
        appendUtf8(out, c);
    }
    return out;
}

std::string renderScreen(int number, const std::vector<std::string>& lines) {
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on "[" + std::string.
    std::string prefix = "[";
    prefix += std::to_string(number);
    prefix += "] ";
    // Measured on the first line before conversion, where bytes equal characters; the other lines
    // are expected to have the same length.
    const size_t width = lines.empty() ? 0 : lines.front().size();
    std::string border = prefix;
    border += '+';
    border.append(width, '-');
    border += "+\n";
    std::string out = border;
    for (const auto& line : lines) {
        out += prefix;
        out += '|';
        out += consoleText(line);
        out += "|\n";
    }
    out += border;
    return out;
}

}  // namespace zu::emu

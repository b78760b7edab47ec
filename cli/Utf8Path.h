#pragma once

#include <filesystem>
#include <string>

namespace zu::cli {

// The command-line programs keep texts as UTF-8 (on Windows the wide command line is converted
// on the way in, utf8Main). Paths go through char8_t so Windows opens the file by its real UTF-16
// name instead of the ANSI code page's guess; on Linux the bytes stay as they are.
inline std::filesystem::path pathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace zu::cli

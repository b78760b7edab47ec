/*
 * Joins a program name and its arguments into the single string that Windows hands to a new
 * process. commandLineOf() converts each part to UTF-16 with wideOf() and adds it through
 * appendQuoted(), which also puts in the separating spaces.
 */
#pragma once
// Command lines for child processes on Windows, built from UTF-8 arguments.

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zu::test {

inline std::wstring wideOf(const std::string& utf8) {
    // MultiByteToWideChar fails on a length of 0, so an empty argument would be reported as
    // invalid UTF-8.
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                        static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) throw std::runtime_error("argument is not UTF-8: " + utf8);
    std::wstring text(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

// Quotes one argument so that the C runtime's parser of the child gives it back unchanged.
inline void appendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (auto it = arg.begin();; ++it) {
        size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        // These backslashes stand before the closing quote; doubled, they leave it a closing
        // quote.
        if (it == arg.end()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        // Backslashes escape only before a quote: one backslash and a quote become three
        // backslashes and a quote, while the one in a\b c stays single.
        line.append(*it == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        line += *it;
    }
    line += L'"';
}

inline std::wstring commandLineOf(const std::string& program,
                                  const std::vector<std::string>& args) {
    std::wstring line;
    appendQuoted(line, wideOf(program));
    for (const auto& a : args) appendQuoted(line, wideOf(a));
    return line;
}

}  // namespace zu::test

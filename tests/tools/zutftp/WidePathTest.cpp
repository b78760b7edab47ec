// zutftp.exe on Windows: a firmware path with blanks and accented letters reaches it whole
// through the UTF-16 command line, the file is opened by that name and sent, and the outcome
// line lands in a redirected standard output as the same UTF-8 bytes as on Linux (the firmware
// tab reads that file).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/WindowsCommandLine.h"
#include "tests/tools/zutftp/ScriptedServer.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

// Runs zutftp with its standard output sent to a file, as the firmware tab starts it.
// The exit code, or -1 when it did not end within the bound.
int runWithOutputTo(const fs::path& outputFile, const std::vector<std::string>& args) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE out = ::CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return -1;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out;
    si.hStdError = nullptr;
    PROCESS_INFORMATION pi{};
    std::wstring line = commandLineOf(ZUTFTP_PATH, args);
    const std::wstring program = wideOf(ZUTFTP_PATH);
    const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    ::CloseHandle(out);
    if (!started) return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(pi.hProcess, &code);
    else
        ::TerminateProcess(pi.hProcess, 1);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TEST(WidePath, AFirmwarePathWithBlanksAndAccentsIsFoundAndSent) {
    TempDir dir;
    // Named in UTF-16, so nothing depends on the ANSI code page.
    const fs::path folder = dir.path() / L"Pasta com espa\u00E7o";
    fs::create_directory(folder);
    std::string data;
    for (int i = 0; i < 70000; ++i) data += static_cast<char>((i * 7 + i / 300) & 0xff);

    struct Case {
        const char* what;
        const wchar_t* name;
        std::string utf8Name;  // the name the server must be asked for
        bool present;
    };
    const Case cases[] = {
        {"present", L"Firmware A\u00E7\u00E3o.bin", "Firmware A\xC3\xA7\xC3\xA3o.bin", true},
        {"missing", L"N\u00E3o existe.bin", "N\xC3\xA3o existe.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = folder / c.name;
        if (c.present) std::ofstream(file, std::ios::binary) << data;
        ASSERT_EQ(fs::exists(file), c.present);
        const std::string pathText = utf8Of(file);

        ScriptedServer server({});
        server.start();
        const fs::path saida = dir.path() / "saida.txt";
        const int code = runWithOutputTo(
            saida, {"-p", std::to_string(server.port()), "-i", "127.0.0.1", "put", pathText});
        server.join();  // with no request, after its quiet time
        const std::string output = bytesOf(saida);

        if (c.present) {
            EXPECT_EQ(code, 0) << output;
            const std::string expected =
                "Enviado com sucesso: " + std::to_string(data.size()) + " bytes em ";
            EXPECT_EQ(output.rfind(expected, 0), 0u) << output;
            EXPECT_TRUE(server.received == data)
                << "received " << server.received.size() << " bytes";
            ASSERT_EQ(server.requests.size(), 1u);
            EXPECT_EQ(server.requests.front().fileName, c.utf8Name);  // the base name, as UTF-8
        } else {
            EXPECT_EQ(code, 1) << output;
            // The exact bytes of Linux: UTF-8 text, the path as given, one bare line feed.
            EXPECT_EQ(output, "Erro: arquivo local n\xC3\xA3o encontrado: \"" + pathText + "\"\n");
            EXPECT_TRUE(server.requests.empty());
        }
        // One line, ended by a bare line feed, as on Linux.
        ASSERT_FALSE(output.empty());
        EXPECT_EQ(output.back(), '\n');
        EXPECT_EQ(output.find('\r'), std::string::npos);
        EXPECT_EQ(output.find('\n'), output.size() - 1);
    }
}

}  // namespace
}  // namespace zu::test

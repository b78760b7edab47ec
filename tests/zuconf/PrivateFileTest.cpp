// The file get writes: private to its owner, and whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/UserError.h"
#include "tests/support/TempDir.h"
#include "zuconf/PrivateFile.h"

#if defined(_WIN32)
#include <windows.h>
// windows.h first
#include <aclapi.h>
#include <sddl.h>

#include <set>
#include <vector>
#else
#include <sys/stat.h>
#endif

namespace zu::conf {
namespace {

namespace fs = std::filesystem;

// Each test works in a fresh temporary folder: it writes with writePrivateFile, then checks the
// outcome by other means, the text through readSmallFile, leftovers through entries, and who may
// open the file through the system's own calls. Both functions take paths as UTF-8 text, so
// fs::path values go through utf8 first. Access is checked by mode bits on Unix and by the owner
// and access list on Windows, where sidText, currentUser and underWine serve that one test.
// Failures are expected as UserError.
std::string utf8(const fs::path& p) {
    const auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

// Gives bare names, so that a result compares equal wherever the temporary folder lies. The
// iterator promises no order; the callers expect a single entry, so they need no sorting.
std::vector<fs::path> entries(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    return out;
}

// The second text is longer than the first and must come back alone. A temporary left behind would
// show up as a second entry beside the file.
TEST(PrivateFile, WritesReplacesAndLeavesNothingBeside) {
    zu::test::TempDir dir;
    // The u8 literal fixes the bytes of the accented name, so the path does not depend on the
    // compiler's or the system's code page.
    const fs::path file = dir.path() / u8"configuração 7.zuconf";
    writePrivateFile(utf8(file), "first");
    writePrivateFile(utf8(file), "second, longer");
    EXPECT_EQ(readSmallFile(utf8(file), 1000), "second, longer");
    EXPECT_EQ(entries(dir.path()), std::vector<fs::path>{file.filename()});
}

#if !defined(_WIN32)
TEST(PrivateFile, OnlyTheOwnerMayReadItWhateverTheUmask) {
    zu::test::TempDir dir;
    const fs::path file = dir.path() / "t.zuconf";
    { std::ofstream(file) << "old"; }
    fs::permissions(file, fs::perms::all);  // an older file anyone could read
    // With a umask of 0 nothing is taken off the mode a file is created with, so the 0600 must
    // come from writePrivateFile itself. The umask belongs to the whole process, hence it is put
    // back before ASSERT_EQ, which may leave the test early.
    const mode_t old = ::umask(0);
    writePrivateFile(utf8(file), "secret");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // st_mode also carries the file type; 0777 keeps just the permission bits. The 0777 given to
    // the older file must not survive its replacement.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
#endif

TEST(PrivateFile, AFailedWriteLeavesTheTargetAsItWas) {
    zu::test::TempDir dir;
    EXPECT_THROW(writePrivateFile(utf8(dir.path() / "no such folder" / "t.zuconf"), "x"),
                 UserError);
    // A folder in the way of the rename: the bytes cannot replace it, and no temporary stays.
    fs::create_directory(dir.path() / "busy");
    EXPECT_THROW(writePrivateFile(utf8(dir.path() / "busy"), "x"), UserError);
    EXPECT_EQ(entries(dir.path()), std::vector<fs::path>{"busy"});
}

// The messages are Portuguese throughout, the system's reason included.
TEST(PrivateFile, FailuresAreSaidInPortuguese) {
    zu::test::TempDir dir;
    const std::string missing = utf8(dir.path() / "x.zuconf");
    const std::string nowhere = utf8(dir.path() / "nada" / "x.zuconf");
    // The actions capture the two paths by reference and run in the loop below, while both strings
    // are still alive.
    const struct {
        std::function<void()> action;
        std::string message;
    } cases[] = {
        {[&] { readSmallFile(missing, 1000); },
         "não foi possível abrir \"" + missing + "\": arquivo ou pasta inexistente"},
        {[&] { writePrivateFile(nowhere, "x"); },
         "não foi possível criar um arquivo temporário ao lado de \"" + nowhere +
             "\": arquivo ou pasta inexistente"},
    };
    for (const auto& c : cases) {
        try {
            c.action();
            // Reached when the action returns without throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const UserError& e) {
            EXPECT_EQ(e.text().toStdString(), c.message);
        }
    }
}

#if defined(_WIN32)
// The text form of a SID can be compared and kept in a set, unlike the pointer. The system
// allocates the text, so it is copied before LocalFree; a failed conversion gives an empty string.
std::wstring sidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return {};
    std::wstring out = text;
    ::LocalFree(text);
    return out;
}

std::wstring currentUser() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    // The size is asked for first: the call without a buffer fails but fills it in. The SID in
    // TOKEN_USER points into the buffer, so it is turned into text while the buffer lives.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    std::wstring out;
    if (::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        out = sidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    ::CloseHandle(token);
    return out;
}

// Wine keeps no access lists of its own: it answers from the Unix permissions, which say who
// may open the file but know no Administrators and no protection from inheritance.
bool underWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// The file's security descriptor read back: its own access list, protected from the folder's
// (which here lets everyone in), allowing its owner, SYSTEM and the Administrators and nobody
// else.
TEST(PrivateFile, OnlyItsOwnerSystemAndAdministratorsMayOpenItOnWindows) {
    zu::test::TempDir dir;
    PSECURITY_DESCRIPTOR open = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    // Points into the descriptor rather than to memory of its own, so the descriptor is freed
    // after the list has been applied to the folder.
    PACL openList = nullptr;
    ::GetSecurityDescriptorDacl(open, &present, &openList, &defaulted);
    ASSERT_EQ(
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(dir.path().c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION, nullptr, nullptr, openList, nullptr),
        DWORD(ERROR_SUCCESS));
    ::LocalFree(open);

    const fs::path file = dir.path() / "t.zuconf";
    writePrivateFile(utf8(file), "secret");
    // Written twice, so that the list is checked on a file that replaced another, and not just on
    // a newly created one.
    writePrivateFile(utf8(file), "replaced");
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      &owner, nullptr, &list, nullptr, &descriptor),
              DWORD(ERROR_SUCCESS));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_EQ(sidText(owner), currentUser());
    // A null list means that everyone has full access, so it must fail here instead of being read
    // as an empty one.
    ASSERT_NE(list, nullptr);
    std::set<std::wstring> allowed;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        ASSERT_TRUE(::GetAce(list, i, reinterpret_cast<void**>(&ace)));
        ASSERT_EQ(ace->AceType, ACCESS_ALLOWED_ACE_TYPE);
        // The SID is stored inside the entry, beginning at SidStart, so the address of that field
        // serves as the PSID.
        auto* allow = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allow->Mask & FILE_ALL_ACCESS, DWORD(FILE_ALL_ACCESS));
        allowed.insert(sidText(&allow->SidStart));
    }
    const std::set<std::wstring> privateSet{currentUser(), L"S-1-5-18", L"S-1-5-32-544"};
    // These two checks hold under Wine too: the user is on the list, and nobody outside the three
    // is. Outside Wine the list must also name all three.
    EXPECT_TRUE(allowed.count(currentUser()));
    for (const std::wstring& sid : allowed)
        EXPECT_TRUE(privateSet.count(sid))
            << "also allowed: " << std::string(sid.begin(), sid.end());
    if (!underWine()) {
        EXPECT_TRUE(control & SE_DACL_PROTECTED);
        EXPECT_EQ(allowed, privateSet);
    }
    ::LocalFree(descriptor);
    EXPECT_EQ(readSmallFile(utf8(file), 100), "replaced");
}
#endif

TEST(PrivateFile, ReadsOnlySmallFiles) {
    zu::test::TempDir dir;
    const fs::path file = dir.path() / "big";
    { std::ofstream(file) << std::string(2000, 'x'); }
    // 2000 bytes against a limit of 1000: the read throws instead of returning the first part.
    EXPECT_THROW(readSmallFile(utf8(file), 1000), UserError);
    EXPECT_THROW(readSmallFile(utf8(dir.path() / "missing"), 1000), UserError);
}

}  // namespace
}  // namespace zu::conf

// The file get writes: private to its owner, and whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/UserError.h"
#include "tests/support/TempDir.h"
#include "zuconf/PrivateFile.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace zu::conf {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& p) {
    const auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

std::vector<fs::path> entries(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    return out;
}

TEST(PrivateFile, WritesReplacesAndLeavesNothingBeside) {
    zu::test::TempDir dir;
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
    const mode_t old = ::umask(0);
    writePrivateFile(utf8(file), "secret");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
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

TEST(PrivateFile, ReadsOnlySmallFiles) {
    zu::test::TempDir dir;
    const fs::path file = dir.path() / "big";
    { std::ofstream(file) << std::string(2000, 'x'); }
    EXPECT_THROW(readSmallFile(utf8(file), 1000), UserError);
    EXPECT_THROW(readSmallFile(utf8(dir.path() / "missing"), 1000), UserError);
}

}  // namespace
}  // namespace zu::conf

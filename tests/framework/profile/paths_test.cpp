// The current directory, paths made absolute, and the program's name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "framework/paths.h"
#include "tests/common/files.h"

namespace {

using namespace tolvik::fw;

// A full path name is given the way the system writes it, with the native separator.
using tolvik::testkit::native;

// The current directory belongs to the whole process, so each test puts back the one it found.
class CurrentDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path("/tmp");
        // Read back from the system instead of assuming "/tmp", because the reported path can
        // differ, for example when /tmp is a symbolic link.
        here_ = tolvik::fromFsPath(std::filesystem::current_path());
    }
    void TearDown() override { std::filesystem::current_path(saved_); }

    std::filesystem::path saved_;
    std::string here_;
};

TEST_F(CurrentDirectory, IsTheProcesssDirectory) {
    EXPECT_EQ(GetCurrentDirectory(), here_);
}

TEST_F(CurrentDirectory, FullPathNames) {
    struct Row {
        std::string name;
        std::string expected;
    };
    // The paths need not exist: dots and doubled separators are resolved in the text.
    // "/a/b/../c//d" loses "b" and the extra slash, ".." at the root stays at the root, and a
    // trailing separator is dropped unless it is the root itself. An empty name stays empty and
    // does not become the current directory.
    std::vector<Row> rows = {
        {"Tolvik.ini", here_ + native("/Tolvik.ini")},
        {"./a/../Tolvik.ini", here_ + native("/Tolvik.ini")},
        {"no/such/dir/x.dat", here_ + native("/no/such/dir/x.dat")},
        {".", here_},
        {"/a/b/../c//d", native("/a/c/d")},
        {"/a/b/..", native("/a")},
        {"/a/b/", native("/a/b")},
        {"/", native("/")},
        {"/..", native("/")},
        {"", ""},
    };
#ifdef _WIN32
    rows.push_back({"C:\\roms/sub\\..\\ゼルダ.smc", "C:\\roms\\ゼルダ.smc"});
    // A drive's root keeps its separator, like "/" above.
    rows.push_back({"D:/", "D:\\"});
    rows.push_back({"sub\\données.dat", here_ + "\\sub\\données.dat"});
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetFullPathName(row.name), row.expected);
    }
}

TEST(ProgramName, IsTheFileNameWithoutFolderAndExtension) {
    struct Row {
        const char* argv0;
        const char* expected;
    };
    // Only the last extension goes, so "a.b.c" gives "a.b". A null argv0 must give an empty name.
    for (const Row& row :
         {Row{"/x/y/tolvik-builder", "tolvik-builder"}, Row{"tolvik-builder", "tolvik-builder"},
          Row{"./bin/tolvik-builder.exe", "tolvik-builder"}, Row{"a.b.c", "a.b"}, Row{"", ""},
          Row{nullptr, ""}}) {
        SCOPED_TRACE(row.argv0 ? row.argv0 : "(null)");
        EXPECT_EQ(programName(row.argv0), row.expected);
    }
}

}  // namespace

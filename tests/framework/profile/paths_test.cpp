// The current directory, paths made absolute, and the program's name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/paths.h"

namespace {

using namespace tolvik::fw;

class CurrentDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path("/tmp");
        here_ = std::filesystem::current_path().string();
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
    for (const Row& row :
         {Row{"Tolvik.ini", here_ + "/Tolvik.ini"}, Row{"./a/../Tolvik.ini", here_ + "/Tolvik.ini"},
          Row{"no/such/dir/x.dat", here_ + "/no/such/dir/x.dat"}, Row{".", here_},
          Row{"/a/b/../c//d", "/a/c/d"}, Row{"/a/b/..", "/a"}, Row{"/a/b/", "/a/b"}, Row{"/", "/"},
          Row{"/..", "/"}, Row{"", ""}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetFullPathName(row.name), row.expected);
    }
}

TEST(ProgramName, IsTheFileNameWithoutFolderAndExtension) {
    struct Row {
        const char* argv0;
        const char* expected;
    };
    for (const Row& row :
         {Row{"/x/y/tolvik-builder", "tolvik-builder"}, Row{"tolvik-builder", "tolvik-builder"},
          Row{"./bin/tolvik-builder.exe", "tolvik-builder"}, Row{"a.b.c", "a.b"}, Row{"", ""},
          Row{nullptr, ""}}) {
        SCOPED_TRACE(row.argv0 ? row.argv0 : "(null)");
        EXPECT_EQ(programName(row.argv0), row.expected);
    }
}

}  // namespace

// Where the window keeps its files when it is not to use the working folder.

#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/common/temp_folder.h"

namespace tolvik {
namespace {

// Each case starts in a folder of its own and goes back to where the tests run.
class DataFolderStart : public testing::Test {
  protected:
    void SetUp() override {
        before_ = currentDirectory();
        ASSERT_TRUE(setCurrentDirectory(folder_.path().string()));
        start_ = currentDirectory();
    }
    void TearDown() override { setCurrentDirectory(before_); }

    testkit::TempFolder folder_;
    std::string before_;
    std::string start_;
};

TEST_F(DataFolderStart, NotAskedForOutsideTheProgramFolderKeepsTheWorkingFolder) {
    const DesktopStart start = prepareDataFolderStart(false);
    EXPECT_EQ(start.dataFolder, "");
    EXPECT_EQ(start.problem, "");
    EXPECT_EQ(currentDirectory(), start_);
}

TEST_F(DataFolderStart, AskedForMakesTheFolderAndMovesWhereTheChoosersStart) {
#ifdef _WIN32
    const DesktopStart start = prepareDataFolderStart(true);
    ASSERT_EQ(start.problem, "");
    const std::string suffix = std::string(1, kPathSeparator) + std::string(kDocumentsFolderName);
    EXPECT_TRUE(start.dataFolder.ends_with(suffix)) << start.dataFolder;
    EXPECT_EQ(queryFile(start.dataFolder)->kind, FileKind::Folder);
    // The user's own folder, not the one all users share.
    EXPECT_EQ(start.dataFolder.find("Public"), std::string::npos) << start.dataFolder;
    EXPECT_EQ(currentDirectory(), start.dataFolder);
#else
    const std::string data = folder_.file("data");
    ASSERT_EQ(setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
    const DesktopStart start = prepareDataFolderStart(true);
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(start.problem, "");
    EXPECT_EQ(start.dataFolder, data + "/tolvik-builder");
    EXPECT_EQ(queryFile(start.dataFolder)->kind, FileKind::Folder);
#endif
}

}  // namespace
}  // namespace tolvik

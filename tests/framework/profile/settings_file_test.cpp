// The keys of the settings file: defaults, value forms, and reads that always go to the file.

#include <gtest/gtest.h>

#include <string>

#include "app/settings_keys.h"
#include "tests/common/files.h"
#include "tests/common/temp_folder.h"

namespace {

using tolvik::SettingsFile;
using tolvik::testkit::readText;
using tolvik::testkit::TempFolder;
using tolvik::testkit::writeFile;

TEST(SettingsFile, DefaultsWithoutAFile) {
    TempFolder folder;
    const SettingsFile settings(folder.file("Tolvik.ini"));
    EXPECT_TRUE(settings.rememberList());
    EXPECT_EQ(settings.romDirectory(), ".");
    EXPECT_EQ(settings.rememberedCount(), 0);
    EXPECT_EQ(settings.rememberedPath(0), "");
}

TEST(SettingsFile, StoredValuesReadBackInTheirForms) {
    TempFolder folder;
    SettingsFile settings(folder.file("Tolvik.ini"));
    settings.storeRememberList(false);
    settings.storeRomDirectory("/home/me/snes roms");
    settings.storeRememberedList(12, {{0, "/home/me/snes roms/a.smc"}, {11, "/b.smc"}});
    EXPECT_FALSE(settings.rememberList());
    EXPECT_EQ(settings.romDirectory(), "/home/me/snes roms");
    EXPECT_EQ(settings.rememberedCount(), 12);
    EXPECT_EQ(settings.rememberedPath(0), "/home/me/snes roms/a.smc");
    EXPECT_EQ(settings.rememberedPath(11), "/b.smc");
    EXPECT_EQ(settings.rememberedPath(1), "");
    EXPECT_EQ(readText(settings.path()),
              "[config]\r\nsavelist=0\r\nromdir=/home/me/snes roms\r\n"
              "[romlist]\r\ncount=12\r\n0=/home/me/snes roms/a.smc\r\n11=/b.smc\r\n");

    settings.storeRememberList(true);
    EXPECT_TRUE(settings.rememberList());
    EXPECT_NE(readText(settings.path()).find("savelist=1\r\n"), std::string::npos);
}

TEST(SettingsFile, SavelistZeroClearsAnythingElseSets) {
    TempFolder folder;
    const SettingsFile settings(folder.file("Tolvik.ini"));
    struct Row {
        const char* text;
        bool remember;
    };
    for (const Row& row : {Row{"0", false}, Row{"1", true}, Row{"2", true}, Row{"-1", true}, Row{"00", false},
                           Row{"no", false}, Row{"", false}}) {
        SCOPED_TRACE(row.text);
        writeFile(settings.path(), std::string("[config]\r\nsavelist=") + row.text + "\r\n");
        EXPECT_EQ(settings.rememberList(), row.remember);
    }
}

TEST(SettingsFile, EveryReadSeesTheFileAsItIsNow) {
    TempFolder folder;
    SettingsFile settings(folder.file("Tolvik.ini"));
    settings.storeRememberedList(3, {});
    EXPECT_EQ(settings.rememberedCount(), 3);
    writeFile(settings.path(), "[romlist]\ncount=5\n2=/x/y.smc\n");
    EXPECT_EQ(settings.rememberedCount(), 5);
    EXPECT_EQ(settings.rememberedPath(2), "/x/y.smc");
    settings.setPath(folder.file("Other.ini"));
    EXPECT_EQ(settings.rememberedCount(), 0);
}

TEST(SettingsFile, StoringAShorterListKeepsLaterKeys) {
    TempFolder folder;
    SettingsFile settings(folder.file("Tolvik.ini"));
    settings.storeRememberedList(3, {{0, "/r/0.smc"}, {1, "/r/1.smc"}, {2, "/r/2.smc"}});
    settings.storeRememberedList(1, {{0, "/r/new.smc"}});
    EXPECT_EQ(settings.rememberedCount(), 1);
    EXPECT_EQ(settings.rememberedPath(0), "/r/new.smc");
    EXPECT_EQ(settings.rememberedPath(2), "/r/2.smc");
}

}  // namespace

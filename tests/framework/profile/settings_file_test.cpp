// The keys of the settings file: defaults, value forms, and reads that always go to the file.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/settings_keys.h"
#include "tests/common/files.h"
#include "tests/common/temp_folder.h"
#ifndef _WIN32
#include "tests/common/tmpfs_mount.h"
#endif

namespace {

using tolvik::RememberedRow;
using tolvik::SettingsFile;
using tolvik::testkit::namesIn;
using tolvik::testkit::readText;
using tolvik::testkit::TempFolder;
#ifndef _WIN32
using tolvik::testkit::TmpfsMount;
#endif
using tolvik::testkit::writeFile;

// The rows as index=path, to compare with a literal list.
std::vector<std::string> rowsOf(const SettingsFile& settings, int limit = 1000) {
    std::vector<std::string> rows;
    for (const RememberedRow& row : settings.rememberedRows(limit)) {
        rows.push_back(std::to_string(row.index) + "=" + row.path);
    }
    return rows;
}

TEST(SettingsFile, DefaultsWithoutAFile) {
    TempFolder folder;
    const SettingsFile settings(folder.file("Tolvik.ini"));
    EXPECT_TRUE(settings.rememberList());
    EXPECT_EQ(settings.romDirectory(), ".");
    EXPECT_EQ(rowsOf(settings), std::vector<std::string>{});
}

TEST(SettingsFile, StoredValuesReadBackInTheirForms) {
    TempFolder folder;
    SettingsFile settings(folder.file("Tolvik.ini"));
    settings.storeRememberList(false);
    settings.storeRomDirectory("/home/me/snes roms");
    settings.storeRememberedList(12, {{0, "/home/me/snes roms/a.smc"}, {11, "/b.smc"}});
    EXPECT_FALSE(settings.rememberList());
    EXPECT_EQ(settings.romDirectory(), "/home/me/snes roms");
    EXPECT_EQ(rowsOf(settings), (std::vector<std::string>{"0=/home/me/snes roms/a.smc", "11=/b.smc"}));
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
    settings.storeRememberedList(3, {{1, "/x/a.smc"}});
    EXPECT_EQ(rowsOf(settings), std::vector<std::string>{"1=/x/a.smc"});
    writeFile(settings.path(), "[romlist]\ncount=5\n2=/x/y.smc\n");
    EXPECT_EQ(rowsOf(settings), std::vector<std::string>{"2=/x/y.smc"});
    settings.setPath(folder.file("Other.ini"));
    EXPECT_EQ(rowsOf(settings), std::vector<std::string>{});
}

TEST(SettingsFile, StoringAShorterListKeepsLaterKeys) {
    TempFolder folder;
    SettingsFile settings(folder.file("Tolvik.ini"));
    settings.storeRememberedList(3, {{0, "/r/0.smc"}, {1, "/r/1.smc"}, {2, "/r/2.smc"}});
    settings.storeRememberedList(1, {{0, "/r/new.smc"}});
    EXPECT_EQ(rowsOf(settings), std::vector<std::string>{"0=/r/new.smc"});
    EXPECT_EQ(readText(settings.path()),
              "[romlist]\r\ncount=1\r\n0=/r/new.smc\r\n1=/r/1.smc\r\n2=/r/2.smc\r\n");
}

// A patch given with a ROM is kept beside the list, under the row's index; the "romlist" section is
// as it would be without it, and a row stored without a patch empties the key of an earlier one.
TEST(SettingsFile, AGivenPatchIsKeptUnderItsRowsIndex) {
    TempFolder folder;
    SettingsFile settings(folder.file("Tolvik.ini"));
    settings.storeRememberedList(2, {{0, "/r/a.smc"}});
    EXPECT_EQ(readText(settings.path()), "[romlist]\r\ncount=2\r\n0=/r/a.smc\r\n");

    settings.storeRememberedList(2, {{0, "/r/a.smc"}, {1, "/r/b.sfc", "/p/b (T+Eng).bps"}});
    EXPECT_EQ(readText(settings.path()), "[romlist]\r\ncount=2\r\n0=/r/a.smc\r\n1=/r/b.sfc\r\n"
                                         "[romlist-patches]\r\n1=/p/b (T+Eng).bps\r\n");
    std::vector<RememberedRow> rows = settings.rememberedRows(10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].patch, "");
    EXPECT_EQ(rows[1].patch, "/p/b (T+Eng).bps");

    settings.storeRememberedList(2, {{0, "/r/b.sfc"}, {1, "/r/a.smc"}});
    rows = settings.rememberedRows(10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].patch, "");
    EXPECT_EQ(rows[1].patch, "") << "the patch of the earlier list's row 1 is not b's any more";
}

// The rows with a path below the count, by index: gaps, keys that only look like indexes, a key
// with blanks, an empty path, a repeated section, and the count's cut.
TEST(SettingsFile, RememberedRowsAreTheIndexKeysBelowTheCount) {
    TempFolder folder;
    const SettingsFile settings(folder.file("Tolvik.ini"));
    writeFile(
        settings.path(),
        "[romlist]\r\ncount=9\r\n5=/f.smc\r\n0=/a.smc\r\n05=/not five.smc\r\n+2=/not two.smc\r\n"
        " 3 = /d.smc \r\n4=\r\n9=/past the count.smc\r\n-1=/negative.smc\r\n[config]\r\n6=/elsewhere.smc\r\n"
        "[ROMLIST]\r\n7=/h.smc\r\n0=/shadowed.smc\r\n");
    EXPECT_EQ(rowsOf(settings), (std::vector<std::string>{"0=/a.smc", "3=/d.smc", "5=/f.smc", "7=/h.smc"}));
    EXPECT_EQ(rowsOf(settings, 4), (std::vector<std::string>{"0=/a.smc", "3=/d.smc"}))
        << "the limit cuts like the count";
}

// A count far beyond the keys present reads only the keys present.
TEST(SettingsFile, HugeCountGivesTheRowsPresent) {
    TempFolder folder;
    const SettingsFile settings(folder.file("Tolvik.ini"));
    writeFile(settings.path(), "[romlist]\r\ncount=2147483647\r\n1=/b.smc\r\n");
    const std::vector<RememberedRow> rows = settings.rememberedRows(2147483647);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].index, 1);
    EXPECT_EQ(rows[0].path, "/b.smc");
}

#ifndef _WIN32  // tmpfs mounts
// The list's keys go out in one safe write: when it cannot be finished (the device is full), the
// old file is there whole, as a crash part way would leave it, and no temporary file is left.
TEST(SettingsFile, ListThatCannotBeWrittenLeavesTheOldFileWhole) {
    TempFolder folder;
    TmpfsMount mount(folder.path() / "device", "size=64k");
    if (!mount.mounted()) {
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    }
    const SettingsFile settings((folder.path() / "device" / "Tolvik.ini").string());
    const std::string old = "; mine\r\n[romlist]\r\ncount=1\r\n0=/old.smc\r\n[config]\r\nsavelist=1\r\n";
    writeFile(settings.path(), old);
    std::vector<RememberedRow> rows;
    for (int i = 0; i < 3000; ++i) {
        rows.push_back({i, "/a long folder name for the list/game number " + std::to_string(i) + ".smc"});
    }
    SettingsFile(settings.path()).storeRememberedList(3000, rows);
    EXPECT_EQ(readText(settings.path()), old);
    EXPECT_EQ(namesIn(folder.path() / "device"), std::set<std::string>{"Tolvik.ini"});
}
#endif

}  // namespace

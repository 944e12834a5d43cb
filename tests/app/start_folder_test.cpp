// The window's command line and where its files live: the working folder from a terminal, the XDG
// data folder when the desktop menu starts it with --desktop.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings_keys.h"
#include "app/start_options.h"
#include "tests/app/build_test_fixture.h"

namespace tolvik::buildtest {
namespace {

struct ArgumentsCase {
    const char* name;
    friend void PrintTo(const ArgumentsCase& row, std::ostream* out) { *out << row.name; }
    std::vector<std::string> args;
    bool desktop;
    std::vector<std::string> roms;
    const char* problem;  // "" when the arguments start the window
};

class StartArguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(StartArguments, Parse) {
    const ArgumentsCase& row = GetParam();
    const ParsedArguments parsed = parseStartArguments(row.args);
    EXPECT_EQ(parsed.problem, row.problem);
    ASSERT_EQ(parsed.options.has_value(), std::string(row.problem).empty());
    if (parsed.options) {
        EXPECT_EQ(parsed.options->desktop, row.desktop);
        EXPECT_EQ(parsed.options->roms, row.roms);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartArguments,
    ::testing::Values(
        ArgumentsCase{"Nothing", {}, false, {}, ""},
        // The desktop entry's Exec line: --desktop, then the files a file manager passes.
        ArgumentsCase{
            "DesktopWithFiles", {"--desktop", "a.smc", "/b/c d.sfc"}, true, {"a.smc", "/b/c d.sfc"}, ""},
        ArgumentsCase{"FileBeforeOption", {"a.smc", "--desktop"}, true, {"a.smc"}, ""},
        ArgumentsCase{"DashDashEndsOptions", {"--", "--desktop", "-x"}, false, {"--desktop", "-x"}, ""},
        ArgumentsCase{"UnknownOption", {"--verbose", "a.smc"}, false, {}, "unknown option --verbose"},
        ArgumentsCase{"ShortOption", {"-d"}, false, {}, "unknown option -d"}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& info) { return info.param.name; });

TEST(StartArguments, HelpAndVersionAreAnsweredWithoutTheWindow) {
    std::ostringstream out;
    EXPECT_EQ(answerWithoutWindow({"--desktop", "--help"}, out), 0);
    EXPECT_EQ(out.str(), builderUsage());
    EXPECT_EQ(out.str().rfind("Usage: tolvik-builder [--desktop] [ROM...]\n", 0), 0u) << out.str();

    out.str("");
    EXPECT_EQ(answerWithoutWindow({"--version"}, out), 0);
    EXPECT_EQ(out.str(), "tolvik-builder 0.1.0\n") << "the version of project() in CMakeLists.txt";

    out.str("");
    EXPECT_EQ(answerWithoutWindow({"--desktop", "a.smc"}, out), std::nullopt);
    EXPECT_EQ(answerWithoutWindow({"--", "--help"}, out), std::nullopt) << "a file named --help";
    EXPECT_EQ(out.str(), "");
}

#ifndef _WIN32  // the XDG base directories of a Linux desktop, in POSIX paths
struct DataFolderCase {
    const char* name;
    friend void PrintTo(const DataFolderCase& row, std::ostream* out) { *out << row.name; }
    const char* xdgDataHome;
    const char* home;
    const char* folder;
};

class DesktopDataFolder : public ::testing::TestWithParam<DataFolderCase> {};

TEST_P(DesktopDataFolder, FromTheEnvironment) {
    EXPECT_EQ(desktopDataFolder(GetParam().xdgDataHome, GetParam().home), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopDataFolder,
    ::testing::Values(DataFolderCase{"XdgDataHome", "/x/data", "/home/u", "/x/data/tolvik-builder"},
                      DataFolderCase{"XdgDataHomeWithSlash", "/x/data/", "/home/u", "/x/data/tolvik-builder"},
                      DataFolderCase{"XdgUnset", nullptr, "/home/u", "/home/u/.local/share/tolvik-builder"},
                      DataFolderCase{"XdgEmpty", "", "/home/u", "/home/u/.local/share/tolvik-builder"},
                      DataFolderCase{"XdgRelativeIsIgnored", "data", "/home/u",
                                     "/home/u/.local/share/tolvik-builder"},
                      DataFolderCase{"NoHome", nullptr, nullptr, ""},
                      DataFolderCase{"RelativeHome", nullptr, "home/u", ""}),
    [](const ::testing::TestParamInfo<DataFolderCase>& info) { return info.param.name; });

TEST(DesktopStart, MakesTheDataFolderAndMovesToTheHomeFolder) {
    WorkingFolder folder;
    const std::string home = folder.fileIn("home/u/x");
    const fs::path homeFolder = fs::path(home).parent_path();

    const DesktopStart start = prepareDesktopStart(nullptr, homeFolder.string().c_str());
    EXPECT_EQ(start.problem, "");
    EXPECT_EQ(start.dataFolder, (homeFolder / ".local/share/tolvik-builder").string());
    EXPECT_TRUE(fs::is_directory(start.dataFolder));
    EXPECT_EQ(fs::current_path(), homeFolder);

    // A second start finds the folder there and keeps what it holds.
    writeFile(fs::path(start.dataFolder) / "quorvane.dat", "x");
    EXPECT_EQ(prepareDesktopStart(nullptr, homeFolder.string().c_str()).dataFolder, start.dataFolder);
    EXPECT_EQ(readText(fs::path(start.dataFolder) / "quorvane.dat"), "x");
}

TEST(DesktopStart, AFileInTheWayIsReportedAndGivesNoFolder) {
    WorkingFolder folder;
    writeFile(folder.file("data"), "not a folder");
    const DesktopStart start =
        prepareDesktopStart(folder.file("data").c_str(), folder.path().string().c_str());
    EXPECT_EQ(start.dataFolder, "");
    EXPECT_NE(start.problem.find(folder.file("data/tolvik-builder")), std::string::npos) << start.problem;
    EXPECT_EQ(readText(folder.file("data")), "not a folder");
}
#endif

// From the menu: the settings, the database and Tolvik.bin come from the data folder, the choosers
// start in the working (home) folder, and the working folder's own files are left alone.
class DesktopWindow : public SaveFixture {
  protected:
    void SetUp() override { fs::create_directories(dataFolder); }
    bool openWindow(WindowStart start) {
        dialog = std::make_unique<BuilderDialog>(database, std::move(start));
        return test::show(*dialog);
    }
    fs::path dataFolder = folder.path() / "data" / "tolvik-builder";
};

TEST_F(DesktopWindow, KeepsItsFilesInTheDataFolder) {
    const Bytes rom = makeRom(0x10000, 1);
    const std::string romPath = putRom("game.smc", rom);
    const uint32_t crc = referenceCrc(rom.data(), rom.size());
    char crcText[9];
    std::snprintf(crcText, sizeof crcText, "%08X", crc);
    writeFile(dataFolder / "quorvane.dat", std::string(crcText) + "|Data folder name|0|0|0|0|0|0\r\n");
    writeFile(dataFolder / "Tolvik.ini", "[romlist]\r\ncount=1\r\n0=" + romPath + "\r\n");
    const Bytes emulator(16, 0x5A);
    writeFile(dataFolder / "Tolvik.bin", emulator);
    // A terminal start in this folder would use these; the menu start must not.
    writeFile(folder.file("quorvane.dat"), std::string(crcText) + "|Working folder name|0|0|0|0|0|0\r\n");
    writeFile(folder.file("Tolvik.ini"), "[config]\r\nsavelist=0\r\n");
    writeFile(folder.file("Tolvik.bin"), Bytes(8, 0x11));

    ASSERT_TRUE(openWindow({dataFolder.string(), {}}));
    EXPECT_EQ(dialog->settingsPath(), (dataFolder / "Tolvik.ini").string());
    EXPECT_EQ(dialog->databasePath(), (dataFolder / "quorvane.dat").string());
    EXPECT_EQ(dialog->workingDirectory(), folder.path().string());
    ASSERT_EQ(dialog->rowCount(), 1);
    EXPECT_EQ(dialog->ListGetText(ids::kRomList, 0), "  Data folder name");

    saveTo(imagePath());
    expectDone();
    ASSERT_EQ(ui.saveCalls().size(), 1u);
    EXPECT_EQ(ui.saveCalls()[0].record.initialDirectory, folder.path().string());

    const auto image = walkImage(readBytes(imagePath()), emulator.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->emulator, emulator);
    EXPECT_EQ(testkit::profileValue(dataFolder / "Tolvik.ini", "config", "savelist", "<missing>"), "1");
    EXPECT_EQ(readText(folder.file("Tolvik.ini")), "[config]\r\nsavelist=0\r\n");
    EXPECT_EQ(readText(folder.file("quorvane.dat")),
              std::string(crcText) + "|Working folder name|0|0|0|0|0|0\r\n");
}

// A file manager's "Open with" passes ROMs: they follow the remembered list, a relative one is
// taken from the working folder, and their folder becomes the Add chooser's, as after a drop.
TEST_F(DesktopWindow, RomsGivenFollowTheRememberedList) {
    const std::string remembered = putRom("remembered.smc", makeRom(0x10000, 1));
    putRom("given.smc", makeRom(0x10000, 2));
    writeFile(dataFolder / "Tolvik.ini", "[romlist]\r\ncount=1\r\n0=" + remembered + "\r\n");

    ui.answerMessageBox();  // the missing one is named
    ASSERT_TRUE(openWindow({dataFolder.string(), {"roms/given.smc", "roms/missing.smc"}}));
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_NE(ui.messageBoxes()[0].text.find("missing.smc: no such file or folder"), std::string::npos);
    ASSERT_EQ(dialog->rowCount(), 2);
    EXPECT_EQ(dialog->ListGetText(ids::kRomList, 0), "  remembered");
    EXPECT_EQ(dialog->ListGetText(ids::kRomList, 1), "  given");
    const std::optional<RomEntry> given = dialog->entryAt(1);
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(*given->directory, romFolder().string());
    EXPECT_EQ(SettingsFile((dataFolder / "Tolvik.ini").string()).romDirectory(), romFolder().string());
}

// Without a data folder (a terminal start, or a data folder that could not be made) the working
// folder holds everything, as it always did.
TEST_F(DesktopWindow, WithoutADataFolderTheWorkingFolderHoldsTheFiles) {
    ASSERT_TRUE(openWindow({}));
    EXPECT_EQ(dialog->settingsPath(), folder.file("Tolvik.ini"));
    EXPECT_EQ(dialog->databasePath(), folder.file("quorvane.dat"));
    EXPECT_EQ(dialog->dataDirectory(), folder.path().string());
}

}  // namespace
}  // namespace tolvik::buildtest

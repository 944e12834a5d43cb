// The window's "Save..." and `tolvik-cli build` on the same ROMs and database write the same
// bytes: the image and the database file.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/build_test_fixture.h"
#include "tests/session/patch_test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tolvik::buildtest {
namespace {

class SaveMatchesCli : public SaveFixture {};

#ifdef _WIN32
// cmd.exe quotes with double quotes (no name here holds one) and strips one pair around the
// whole line it is given.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}
std::string shellLine(const std::string& command) {
    return "\"" + command + "\"";
}
// Beside this program's own folder: under Wine a path of the build machine names nothing.
std::string cliPath() {
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    const fs::path folder = fs::path(module).parent_path();
    return quoted((folder / TOLVIK_CLI_PATH).lexically_normal().string());
}
#else
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}
std::string shellLine(const std::string& command) {
    return command;
}
std::string cliPath() {
    return TOLVIK_CLI_PATH;
}
#endif

TEST_F(SaveMatchesCli, SameImageAndDatabase) {
    const Bytes known = makeRom(0x10100, 21);
    const std::vector<std::string> names = {"odd_size.smc", "headed.smc",  "known.smc",
                                            "overdump.sfc", "trimmed.smc", "Quest (J).smc"};
    struct {
        testkit::RomBuilder original = testkit::originalGame();
        testkit::RomBuilder translated = testkit::translatedGame(original);
    } translation;
    const std::vector<std::string> paths = {
        putRom(names[0], makeRom(0x10002, 22, {.mode21 = false, .sramSize = 1, .destination = 5})),
        putRom(names[1], makeRom(0x10000, 23, {.mode21 = true}, /*copierHeader=*/true)),
        putRom(names[2], known),
        // The size rule is wrong on both: the internal header decides.
        putRom(names[3], makeRom(0x10000 + 700, 24, {.mode21 = true, .destination = 2})),
        putRom(names[4], makeRom(0x10000 - 512, 25, {.sramSize = 2}, /*copierHeader=*/true)),
        // A translation beside its ROM, made for the file with its copier header.
        putRom(names[5], testkit::toBytes(translation.original.withCopierHeader()))};
    putRom("Quest (J).ups", testkit::makeUps(testkit::toBytes(translation.original.withCopierHeader()),
                                             testkit::toBytes(translation.translated.withCopierHeader())));
    char knownCrc[16];
    std::snprintf(knownCrc, sizeof knownCrc, "%08X", referenceCrc(known.data(), known.size()));
    const std::string database = std::string(knownCrc) +
                                 "|Known|10|0|0|0|64|0|10=ab,20=cd\r\n"
                                 "0000ABCD|Other|3|0|0|0|0|0\r\n";
    writeFile(folder.file("cli.dat"), database);
    writeFile(folder.file("quorvane.dat"), database);

    std::string command = cliPath() + " build --output " + quoted(folder.file("cli.gba")) + " --database " +
                          quoted(folder.file("cli.dat"));
    for (const std::string& path : paths) {
        command += " " + quoted(path);
    }
    command += " > " + quoted(folder.file("cli.out")) + " 2>&1";
    ASSERT_EQ(std::system(shellLine(command).c_str()), 0) << readText(folder.file("cli.out"));

    ASSERT_TRUE(openWindow());
    addThroughChooser(names);
    ASSERT_EQ(dialog->rowCount(), 6);
    EXPECT_EQ(dialog->entryAt(3)->headerSize, 0);
    EXPECT_EQ(dialog->entryAt(4)->headerSize, 512);
    ASSERT_NE(dialog->entryAt(5)->patch, nullptr);
    saveTo(folder.file("window.gba"));
    expectDone();

    const Bytes fromCli = readBytes(folder.file("cli.gba"));
    const auto walked = walkImage(fromCli, builtinEmulatorBytes().size());
    ASSERT_TRUE(walked);
    ASSERT_EQ(walked->blocks.size(), 6u);
    EXPECT_EQ(walked->blocks[5].body, translation.translated.bodyBytes());
    EXPECT_EQ(readBytes(folder.file("window.gba")), fromCli);
    const std::string databaseFromCli = readText(folder.file("cli.dat"));
    EXPECT_NE(databaseFromCli, database) << "the build should have added games and upper-cased the patch";
    EXPECT_EQ(readText(folder.file("quorvane.dat")), databaseFromCli);
}

}  // namespace
}  // namespace tolvik::buildtest

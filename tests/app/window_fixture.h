#pragma once
// What the window tests share: a fresh working directory to start the window in, ROM files and a
// database file written by the test, and the window itself with its choosers scripted.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/builder_dialog.h"
#include "app/control_ids.h"
#include "catalogue/game_database.h"
#include "tests/common/files.h"
#include "tests/common/reference_crc.h"
#include "tests/common/rom_builder.h"
#include "tests/common/settings_reader.h"
#include "tests/common/temp_folder.h"
#include "tests/support/scripted_services.h"
#include "tests/support/window_driver.h"

namespace tolvik::testing {

using testkit::WorkingFolder;
using testkit::writeFile;

// A ROM image of `size` bytes whose contents depend on `seed`, so two seeds give two games.
// `copierHeader` puts 512 further bytes in front of the same body.
inline std::string romBytes(std::size_t size, uint32_t seed, bool copierHeader = false) {
    testkit::RomBuilder rom(size);
    rom.noise(seed, 1664525u, 1013904223u);
    return copierHeader ? rom.withCopierHeader() : rom.body();
}

// A mode 20 game of two banks (and `tail` bytes more) whose bytes stay below 0x80, so that only its
// planted internal header is valid: a ROM the program has no doubts about.
inline std::string soundRom(std::size_t tail = 0, uint32_t seed = 0) {
    testkit::RomBuilder rom(0x10000 + tail);
    rom.fill([seed](std::size_t i) { return static_cast<char>((i * 13 + (i >> 9) + seed) & 0x7F); });
    rom.mode20({0x20, 0, 1, 0x80});
    return rom.body();
}

// Worked out apart from the program's CRC, so a wrong CRC cannot agree with itself.
inline uint32_t crcOf(std::string_view body) {
    return testkit::referenceCrc(body);
}

// A file grown to `size` bytes without writing them: big ROMs cost no disk.
inline void writeSparse(const std::string& path, std::uintmax_t size) {
    writeFile(path, "");
    std::filesystem::resize_file(path, size);
}

// One line of the database file, as the program itself writes them.
struct DatabaseLine {
    uint32_t crc = 0;
    std::string name = {};
    uint32_t flags = 0;
    uint32_t evenMore = 0;
    uint32_t address = 0;
    uint32_t address2 = 0;
    int32_t scale = 0;
    int32_t offset = 0;
    std::string patch = {};  // "" or "|..." with a '='
};

inline void writeDatabase(const std::vector<DatabaseLine>& lines) {
    std::string text;
    for (const DatabaseLine& line : lines) {
        char numbers[128];
        std::snprintf(numbers, sizeof numbers, "|%X|%X|%X|%X|%X|%X", line.flags, line.evenMore, line.address,
                      line.address2, static_cast<uint32_t>(line.scale), static_cast<uint32_t>(line.offset));
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08X|", line.crc);
        text += crc + line.name + numbers + line.patch + "\r\n";
    }
    writeFile(kDatabaseFileName, text);
}

inline void writeSettings(std::string_view text) {
    writeFile(kSettingsFileName, text);
}

// A settings value as the next start would read it; "<missing>" when there is none.
inline std::string settingsValue(std::string_view section, std::string_view key) {
    return testkit::profileValue(kSettingsFileName, section, key, "<missing>");
}

// The window started in a fresh working folder, with its choosers and message boxes scripted.
class WindowTest : public ::testing::Test {
  protected:
    BuilderDialog& start() {
        dialog = std::make_unique<BuilderDialog>(database);
        EXPECT_TRUE(test::show(*dialog));
        return *dialog;
    }
    BuilderDialog& window() { return *dialog; }

    // Writes a ROM under the working folder: a body of `bodySize` bytes, with a copier header of
    // 512 bytes in front when asked. Gives the CRC of that body as built, which is what the program
    // finds for a body of a multiple of 32 KiB or one shorter than 512 bytes either way, and for a
    // body of 4096 bytes behind a copier header. (A 4096-byte file without one is read as 512
    // bytes of header and 3584 of body; tests that use its CRC plant the header.)
    uint32_t rom(std::string_view relative, std::size_t bodySize, uint32_t seed, bool copierHeader = false) {
        writeFile(folder.fileIn(relative), romBytes(bodySize, seed, copierHeader));
        return crcOf(romBytes(bodySize, seed));
    }
    // A window holding one row per name, each its own game of `bodySize` bytes behind a copier
    // header, added from roms/romN.smc.
    BuilderDialog& startWithRows(const std::vector<std::string>& names, std::size_t bodySize = 4096) {
        std::vector<std::string> files;
        std::vector<DatabaseLine> lines;
        uint32_t seed = 1;
        for (const std::string& name : names) {
            files.push_back("rom" + std::to_string(seed) + ".smc");
            lines.push_back(
                {.crc = rom("roms/" + files.back(), bodySize, seed, /*copierHeader=*/true), .name = name});
            ++seed;
        }
        writeDatabase(lines);
        BuilderDialog& w = start();
        addFiles(folderOf("roms"), files);
        return w;
    }
    std::string folderOf(std::string_view relative) const {
        return folder.path().string() + "/" + std::string(relative);
    }

    // Real input on the window's controls.
    void click(int id) { test::click(window(), id); }
    void clickRow(int row) { test::clickListRow(window(), ids::kRomList, row); }
    // The key to the control that has the focus, which need not be `id` any more.
    void press(test::Key key) { test::pressKey(window(), key); }
    // Replaces the edit's text by typing, as the user would: select all, then type or delete.
    void typeInto(int id, const std::string& text) {
        test::keyClick(window(), id, test::Key::A, test::Modifier::Control);
        if (text.empty()) {
            test::pressKey(window(), test::Key::Backspace);
        } else {
            test::typeText(window(), id, text);
        }
    }
    void focusOn(int id) { test::focus(window(), id); }
    // The drop, then the message it queued.
    void dropOnList(const std::vector<std::string>& paths) {
        EXPECT_TRUE(test::drop(window(), ids::kRomList, paths));
        test::processEvents();
    }
    void pressCloseButton() { test::closeButton(window()); }
    void spinUp() { test::clickArrow(window(), ids::kMoveSpin, true); }
    void spinDown() { test::clickArrow(window(), ids::kMoveSpin, false); }

    // The next open chooser confirms these files, or is cancelled.
    // `filterChosen` (1-based) is the filter the user switches to before confirming.
    void chooseFiles(const std::string& directory, const std::vector<std::string>& names,
                     std::optional<int> filterChosen = std::nullopt) {
        ui.answerOpen({directory, names}, filterChosen);
    }
    void cancelChooser() { ui.cancelOpen(); }
    // The settings the last open chooser was given.
    fw::FileChooserRecord lastChooser() const {
        EXPECT_FALSE(ui.openCalls().empty());
        return ui.openCalls().empty() ? fw::FileChooserRecord{} : ui.openCalls().back().record;
    }
    // Adds through the chooser and the Add button.
    void addFiles(const std::string& directory, const std::vector<std::string>& names) {
        chooseFiles(directory, names);
        click(ids::kAdd);
    }

    GameRecord recordAt(int row) {
        const std::optional<RomEntry> entry = window().entryAt(row);
        EXPECT_TRUE(entry.has_value()) << "row " << row;
        return entry ? entry->record : GameRecord{};
    }
    std::string rowText(int row) { return window().ListGetText(ids::kRomList, row); }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        for (int row = 0; row < window().rowCount(); ++row) {
            names.emplace_back(recordAt(row).nameView());
        }
        return names;
    }
    const GameRecord* stored(uint32_t crc) { return findGameRecord(database, crc); }

    WorkingFolder folder;
    GameDatabase database;
    test::ScriptedServices ui;  // installed while the test runs
    std::unique_ptr<BuilderDialog> dialog;
};

}  // namespace tolvik::testing

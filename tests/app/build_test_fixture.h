#pragma once
// What the "Save..." tests share: a working folder the test runs in, ROMs made to measure, and a
// reader of the written image that knows only the image's layout (both from tests/common).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/builder_dialog.h"
#include "app/control_ids.h"
#include "catalogue/game_database.h"
#include "image/emulator_image.h"
#include "tests/app/done_message.h"
#include "tests/common/files.h"
#include "tests/common/image_walk.h"
#include "tests/common/reference_crc.h"
#include "tests/common/rom_builder.h"
#include "tests/common/settings_reader.h"
#include "tests/common/temp_folder.h"
#ifndef _WIN32  // tmpfs mounts, for devices that fill up or turn read-only: Linux only
#include "tests/common/tmpfs_mount.h"
#endif
#include "tests/support/scripted_services.h"
#include "tests/support/window_driver.h"

namespace tolvik::buildtest {

namespace fs = std::filesystem;

using testkit::Bytes;
using testkit::le32;
using testkit::readBytes;
using testkit::readText;
using testkit::referenceCrc;
#ifndef _WIN32
using testkit::TmpfsMount;
#endif
using testkit::WalkedBlock;
using testkit::WorkingFolder;
using testkit::writeFile;

// An internal header planted in a ROM body, so the flags a new game gets are known.
struct PlantedHeader {
    bool mode21 = false;  // plant the header in the mode 21 window instead of the mode 20 one
    uint8_t sramSize = 0;
    uint8_t destination = 1;  // 1: not PAL
};

// A ROM body of `bodySize` bytes (at least 0x10000, so both header windows exist), with a
// copier header of 512 bytes in front when asked. The body bytes differ per `seed`.
inline Bytes makeRom(std::size_t bodySize, uint8_t seed, PlantedHeader header = {},
                     bool copierHeader = false) {
    testkit::RomBuilder rom(bodySize);
    rom.fill([&](std::size_t i) { return (i * 31 + seed * 17 + (i >> 8)) & 0xFF; });
    // Neither window valid unless planted: a map mode byte that fits no mask.
    rom.set(testkit::kMode20Window + 5, 0x08).set(testkit::kMode21Window + 5, 0x08);
    rom.window(header.mode21 ? testkit::kMode21Window : testkit::kMode20Window,
               {.mapMode = uint8_t(header.mode21 ? 0x21 : 0x20),
                .sramSize = header.sramSize,
                .destination = header.destination});
    return testkit::toBytes(copierHeader ? rom.withCopierHeader('\xC0') : rom.body());
}

// Walks an image as the handheld does (see tests/common/image_walk.h). Fails the test (and gives
// nothing) when the bytes do not add up exactly.
inline std::optional<testkit::WalkedImage> walkImage(const Bytes& image, std::size_t emulatorSize) {
    testkit::WalkedImage walked = testkit::walkImage(image, emulatorSize);
    if (!walked.ok) {
        ADD_FAILURE() << walked.problem;
        return std::nullopt;
    }
    return walked;
}

// The body a block should carry for a ROM file: the bytes after the copier header, zero-filled to
// a multiple of 4.
inline Bytes expectedBody(const Bytes& file, std::size_t headerSize) {
    Bytes body(file.begin() + static_cast<std::ptrdiff_t>(headerSize), file.end());
    body.resize((file.size() + 3) / 4 * 4 - headerSize, 0);
    return body;
}

inline Bytes builtinEmulatorBytes() {
    const auto image = builtinEmulatorImage();
    return Bytes(image.begin(), image.end());
}

// A window in a fresh working folder, with its ROMs under "roms", driven by real input and a
// scripted stand-in for the choosers and message boxes. Members go in reverse: the window first.
class SaveFixture : public ::testing::Test {
  protected:
    WorkingFolder folder;
    test::ScriptedServices ui;
    GameDatabase database;
    std::unique_ptr<BuilderDialog> dialog;

    fs::path romFolder() const { return folder.path() / "roms"; }
    std::string romPathOf(const std::string& name) const { return (romFolder() / name).string(); }
    std::string imagePath() const { return folder.file("Tolvik.ds.gba"); }

    std::string putRom(const std::string& name, const Bytes& bytes) {
        fs::create_directories(romFolder());
        writeFile(romFolder() / name, bytes);
        return romPathOf(name);
    }

    bool openWindow() {
        dialog = std::make_unique<BuilderDialog>(database);
        return test::show(*dialog);
    }

    void addThroughChooser(const std::vector<std::string>& names, std::optional<int> filter = std::nullopt) {
        ui.answerOpen({romFolder().string(), names}, filter);
        test::click(*dialog, ids::kAdd);
    }

    // A real click on "Save...", then the events it queued (the close request among them).
    void clickSave() {
        test::click(*dialog, ids::kSave);
        test::processEvents();
    }

    // "Done!" is expected; the build answers it with OK.
    void saveTo(const std::string& path) {
        ui.answerSave(path);
        ui.answerMessageBox();
        clickSave();
    }

    // The wait cursor is off again, and was off before the last message box showed.
    void expectCursorRestoredBeforeLastMessage() const {
        EXPECT_EQ(ui.waitCursorDepth(), 0);
        int lastEnd = -1;
        int lastBox = -1;
        for (std::size_t i = 0; i < ui.calls().size(); ++i) {
            if (ui.calls()[i].kind == "endWait") {
                lastEnd = static_cast<int>(i);
            } else if (ui.calls()[i].kind == "messageBox") {
                lastBox = static_cast<int>(i);
            }
        }
        EXPECT_GE(ui.waitCursorBegins(), 1);
        EXPECT_LT(lastEnd, lastBox) << "the message showed under the wait cursor";
    }

    // The one message is "Done!", with the placeholder's note when the image holds no emulator.
    void expectDone() const {
        const std::string emulator = folder.file("Tolvik.bin");
        expectOnlyMessage(testing::doneText(emulator), "Tolvik", testing::doneIcon(emulator));
    }

    void expectOnlyMessage(const std::string& text, const std::string& caption, fw::MessageIcon icon) const {
        ASSERT_EQ(ui.messageBoxes().size(), 1u);
        EXPECT_EQ(ui.messageBoxes()[0].text, text);
        EXPECT_EQ(ui.messageBoxes()[0].caption, caption);
        EXPECT_EQ(ui.messageBoxes()[0].icon, icon);
    }
};

}  // namespace tolvik::buildtest

#pragma once
// What the "Save..." tests share: a working folder the test runs in, ROMs made to measure, and a
// reader of the written image that knows only the image's layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

#include "app/builder_dialog.h"
#include "app/control_ids.h"
#include "catalogue/game_database.h"
#include "image/emulator_image.h"
#include "tests/support/scripted_services.h"
#include "tests/support/window_driver.h"

namespace tolvik::buildtest {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

inline Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh folder that is the current directory for the test's lifetime: the window resolves its
// settings file, database and Tolvik.bin from there.
class WorkingFolder {
  public:
    WorkingFolder() {
        static int serial = 0;
        path_ = fs::temp_directory_path() /
                ("tolvik-build-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(path_);
        fs::create_directories(path_);
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    ~WorkingFolder() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        fs::remove_all(path_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
    fs::path previous_;
};

// The standard CRC-32 (reflected 0xEDB88320), one bit at a time: slow and obviously right.
inline uint32_t referenceCrc(const uint8_t* data, std::size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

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
    Bytes body(bodySize);
    for (std::size_t i = 0; i < bodySize; ++i) {
        body[i] = static_cast<uint8_t>((i * 31 + seed * 17 + (i >> 8)) & 0xFF);
    }
    // Neither window valid unless planted: a map mode byte that fits no mask.
    body[0x7FD0 + 5] = 0x08;
    body[0xFFD0 + 5] = 0x08;
    const std::size_t window = header.mode21 ? 0xFFD0 : 0x7FD0;
    body[window + 5] = header.mode21 ? 0x21 : 0x20;
    body[window + 8] = header.sramSize;
    body[window + 9] = header.destination;
    body[window + 44] = 0x00;
    body[window + 45] = 0x80;
    if (!copierHeader) {
        return body;
    }
    Bytes file(512 + body.size(), 0xC0);
    std::copy(body.begin(), body.end(), file.begin() + 512);
    return file;
}

inline uint32_t le32(const Bytes& bytes, std::size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

struct WalkedBlock {
    std::string name;  // up to the terminator
    Bytes nameField;   // all 32 bytes
    int32_t romSize = 0;
    uint32_t crc = 0;
    uint32_t flags = 0;
    uint32_t evenMoreSettings = 0;
    uint32_t address = 0;
    uint32_t address2 = 0;
    int32_t scale = 0;
    int32_t offset = 0;
    Bytes body;
};

struct WalkedImage {
    Bytes emulator;
    int32_t count = 0;
    std::vector<WalkedBlock> blocks;
};

// Walks an image as the handheld does: the count right after an emulator image of the given
// length, then each header and `romSize` body bytes. Fails the test (and gives nothing) when the
// bytes do not add up exactly.
inline std::optional<WalkedImage> walkImage(const Bytes& image, std::size_t emulatorSize) {
    if (image.size() < emulatorSize + 4) {
        ADD_FAILURE() << "image of " << image.size() << " bytes has no count after " << emulatorSize;
        return std::nullopt;
    }
    WalkedImage walked;
    walked.emulator.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(emulatorSize));
    walked.count = static_cast<int32_t>(le32(image, emulatorSize));
    std::size_t at = emulatorSize + 4;
    for (int32_t i = 0; i < walked.count; ++i) {
        if (image.size() < at + 64) {
            ADD_FAILURE() << "block " << i << " header runs past the end";
            return std::nullopt;
        }
        WalkedBlock block;
        block.nameField.assign(image.begin() + static_cast<std::ptrdiff_t>(at),
                               image.begin() + static_cast<std::ptrdiff_t>(at + 32));
        for (uint8_t c : block.nameField) {
            if (c == 0) {
                break;
            }
            block.name.push_back(static_cast<char>(c));
        }
        block.romSize = static_cast<int32_t>(le32(image, at + 32));
        block.crc = le32(image, at + 36);
        block.flags = le32(image, at + 40);
        block.evenMoreSettings = le32(image, at + 44);
        block.address = le32(image, at + 48);
        block.address2 = le32(image, at + 52);
        block.scale = static_cast<int32_t>(le32(image, at + 56));
        block.offset = static_cast<int32_t>(le32(image, at + 60));
        at += 64;
        if (block.romSize < 0 || image.size() < at + static_cast<std::size_t>(block.romSize)) {
            ADD_FAILURE() << "block " << i << " body of " << block.romSize << " bytes runs past the end";
            return std::nullopt;
        }
        block.body.assign(
            image.begin() + static_cast<std::ptrdiff_t>(at),
            image.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(block.romSize)));
        at += static_cast<std::size_t>(block.romSize);
        walked.blocks.push_back(std::move(block));
    }
    if (at != image.size()) {
        ADD_FAILURE() << (image.size() - at) << " bytes after the last block";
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

// A small tmpfs of its own, for a device that fills up or turns read-only under the build.
// Needs root; `mounted()` says whether it worked.
class TmpfsMount {
  public:
    TmpfsMount(const fs::path& directory, const std::string& options) : directory_(directory) {
        fs::create_directories(directory_);
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", directory_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TmpfsMount() {
        if (mounted_) {
            ::umount2(directory_.c_str(), MNT_DETACH);
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    bool remountReadOnly() {
        return ::mount(nullptr, directory_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    fs::path directory_;
    bool mounted_ = false;
};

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
        writeBytes(romFolder() / name, bytes);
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

    void expectOnlyMessage(const std::string& text, const std::string& caption, fw::MessageIcon icon) const {
        ASSERT_EQ(ui.messageBoxes().size(), 1u);
        EXPECT_EQ(ui.messageBoxes()[0].text, text);
        EXPECT_EQ(ui.messageBoxes()[0].caption, caption);
        EXPECT_EQ(ui.messageBoxes()[0].icon, icon);
    }
};

}  // namespace tolvik::buildtest

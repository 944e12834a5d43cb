#pragma once
// Fixtures for the CLI's tests: ROMs described by size, seed and header window, and running a
// command in-process with its output captured. Folders and files come from tests/common.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/reference_crc.h"
#include "tests/common/temp_folder.h"

namespace tolvik::cli::test {

using testkit::readFile;
using testkit::referenceCrc;  // bit by bit, apart from the program's CRC
using testkit::TempFolder;
using testkit::writeFile;

// The internal header window the detection reads, planted at $FFD0 of the chosen mapping.
struct HeaderWindow {
    bool mode21 = false;  // at body offset 0xFFD0 instead of 0x7FD0
    uint8_t mapMode = 0x20;
    uint8_t sramSize = 0;
    uint8_t country = 0;
    uint8_t resetHigh = 0x80;
};

struct RomFixture {
    std::size_t bodySize = 0;
    bool copierHeader = false;  // 512 bytes of 0xEE in front of the body
    uint8_t seed = 1;           // makes bodies of equal size differ
    std::optional<HeaderWindow> window;
};

std::string makeRom(const RomFixture& rom);
// The body a ROM file contributes: without its copier header.
std::string romBody(const RomFixture& rom);

// Eight upper-case hex digits, as the database file and the CLI's output write a CRC.
std::string hex8(uint32_t value);

struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

// What a build that used the built-in placeholder prints on stderr besides, for tests that look at
// everything else: `err` without its line "tolvik-cli build: warning: The image holds no emulator...".
std::string withoutPlaceholderNote(const std::string& err);

// Runs "tolvik-cli ARGS..." in-process with `dir` as the current folder.
CommandRun runCli(const std::vector<std::string>& args, const TempFolder& dir, bool progress = false);

}  // namespace tolvik::cli::test

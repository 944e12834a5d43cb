#pragma once
// What a build touches: the image it writes, and every file it reads or writes besides (each ROM
// and archive, the game database, the emulator image, the settings file). The image must not be
// written over any of them, nor put where one of them goes when it does not exist yet (a database
// or a Tolvik.bin made from an image would stop or spoil every later build).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/game_record.h"
#include "platform/file_system.h"

namespace tolvik {

struct BuildRequest {
    std::string outputPath;
    std::string databasePath;
    std::string emulatorImagePath;      // Tolvik.bin, used when it is there
    std::string settingsPath;           // Tolvik.ini; empty for a front end that keeps none
    std::vector<const RomEntry*> rows;  // in row order
    // The identity of each row's ROM file where the add had it from opening the file (none for a
    // member, whose archive is looked up): the check of the output then asks nothing again.
    // Empty: every row is looked up by its path.
    std::vector<std::optional<FileIdentity>> rowFiles;
};

// One file the build reads or writes besides the image, and what it is to the build.
struct BuildFile {
    std::string_view role;  // "the ROM", "the archive of the ROM", "the game database", ...
    std::string path;
};
// Each of them once, ROMs and archives in row order.
std::vector<BuildFile> filesOf(const BuildRequest& request);

// Why the image cannot go to the output: it is one of those files through any path or link, or,
// where that file does not exist yet, the place it would be made. Empty when it can.
std::string outputRefusal(const BuildRequest& request);

}  // namespace tolvik

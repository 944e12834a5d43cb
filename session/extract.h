#pragma once
// Extract: the games of a compilation image written back out as ROM files, with the records that
// give each its settings again, so that building those files in image order gives the same image.
// The front ends (tolvik-cli extract, the page) only say what happened.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/game_database.h"

namespace tolvik {

inline constexpr const char* kExtractedRomExtension = ".smc";

struct ExtractRequest {
    std::string imagePath;
    uint64_t emulatorSize = 0;  // the length of the emulator image the walk skips
    std::string folder;         // written into; made when missing
};

struct ExtractedFile {
    std::string fileName;  // in the folder
    std::string name;      // the game's name as the image holds it
    uint32_t crc = 0;      // the body's as written, under which the database holds the game
    uint32_t headerCrc = 0;
    // The body's CRC is not the header's (patched, or damaged): written as the image holds it.
    bool patched = false;
    // Adding the file takes another copier header than the image's body had (a body of no
    // recognisable game whose size says "header" either way): building from it differs.
    bool readsBack = true;
    // An earlier file of the same game with other settings; the database keeps this one's.
    std::optional<std::size_t> sameGameAs;
};

// A record the folder's database held that the image's record took the place of.
struct ReplacedRecord {
    uint32_t crc = 0;
    std::string oldName;
    std::string droppedPatch;  // the patch text it had, without its '|' and line end; empty for none
    std::string newName;
};

enum class ExtractStop {
    None,
    Image,     // the image could not be read or walked: `problem` says why; nothing written
    Folder,    // the folder could not be made: `cause`; nothing written
    Database,  // the folder's database cannot be read, and saving over it would lose its games
    File,      // a ROM file could not be written (`failedPath`, `cause`): extract stopped there
};

struct ExtractResult {
    ExtractStop stop = ExtractStop::None;
    std::string problem;  // Image and Database: the message
    std::string failedPath;
    std::string cause;                 // why the folder or `failedPath` could not be written
    std::size_t gameCount = 0;         // in the image
    std::vector<ExtractedFile> files;  // written, in image order
    std::vector<ReplacedRecord> replaced;
    std::string databasePath;
    bool databaseTried = false;  // false when nothing was written and so nothing was to be saved
    DatabaseSaveResult database;
};

// Walks the image, writes each game's body as a new file (each name claimed as it is made, so that
// two runs into one folder never replace a file, nor the user's own), and saves the records of the
// files written through the database's locked, merged save.
ExtractResult extractImage(const ExtractRequest& request);

}  // namespace tolvik

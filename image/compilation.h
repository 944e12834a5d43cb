#pragma once
// The build of one compilation image from the list's entries, shared by the window and the CLI.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "catalogue/game_record.h"
#include "image/image_writer.h"

namespace tolvik {

// The size estimate of a list, as the window keeps it: it starts with the built-in emulator image
// and the list's own share, and each ROM adds its rounded size and kRecordCost. Kept in 64 bits,
// so no list of ROMs can wrap it below the limit.
inline constexpr int64_t kStartingEstimate = 377000;
inline constexpr int64_t kEstimatedEmulatorImage = 354272;  // what kStartingEstimate counts for it
inline constexpr int64_t kSizeLimit = 0x2000000;            // 32 MiB, the largest cartridge
inline constexpr const char* kSizeLimitMessage = "32MB size limit exceeded.\n(remove some games)";

// Empty when a list of `estimate` fits with the emulator image the build will really write (a
// regular file at `emulatorImagePath`, else the built-in image) counted where it is larger than
// the one the estimate allows for; otherwise the message for the user, which names an emulator
// image too large to leave room for any game.
std::string sizeLimitProblem(int64_t estimate, const std::string& emulatorImagePath);

struct CompilationRequest {
    std::vector<const RomEntry*> rows;  // in row order; their patch texts get upper-cased
    std::string outputPath;
    // Used when a file is there ("Tolvik.bin" in the working directory); the built-in image when
    // nothing (or a folder) is. A file there that cannot be used stops the build: it was asked for.
    std::string emulatorImagePath;
    // Told of each row whose ROM file opened, just before its block goes out (a progress line).
    std::function<void(int row, const std::string& path)> onBlock;
    // Set when the rows' entries are made as their blocks go out, so that each ROM is read once:
    // the rows then stand for their paths only (all the checks before the write need), and this
    // gives the entry of a row made from the bytes of the ROM as read for its block.
    std::function<const RomEntry&(int row, std::span<const uint8_t> rom)> makeEntry;
    // Set to read a row's ROM some other way than from its path (bytes already in memory).
    std::function<LoadedRom(int row, BodyBuffer& rom)> loadRow;
    bool durable = true;  // flush the image to the device before it replaces the old one
};

struct CompilationResult {
    bool ok = false;
    int blocksWritten = 0;
    int rowsSkipped = 0;           // rows whose ROM file did not open
    std::vector<int> rowsWritten;  // the rows whose block is in the image, in order
    uint64_t imageSize = 0;
    bool usedEmulatorFile = false;
    bool outputFailed = false;           // the output itself could not be written
    FileError cause = FileError::None;   // why, as the system said
    std::string message;  // for the user when !ok: "Can't write to PATH.", or what is wrong with which input
};

// Why the build cannot start, before anything is written: the emulator image is there but cannot
// be used. Empty when it can. (Which files the output must not be is the session's to say.)
std::string buildProblem(const CompilationRequest& request);

// Writes the image safely: an earlier file at outputPath is replaced only by a complete image.
// Refuses first what buildProblem names. Order: the emulator image, the game count, per row its
// block.
CompilationResult writeCompilation(const CompilationRequest& request);
// The same into a given sink (tests drive failures through it); does not commit anything.
CompilationResult writeCompilationTo(ByteSink& out, const CompilationRequest& request);

// "Can't write to %s.", or with the cause the system gave: "Can't write to %s: the disk is full."
std::string cantWriteMessage(const std::string& path, FileError cause = FileError::None);
std::string tooBigMessage(const std::string& path);           // an input longer than a header can describe
std::string notEnoughMemoryMessage(const std::string& path);  // an input that does not fit in memory

}  // namespace tolvik

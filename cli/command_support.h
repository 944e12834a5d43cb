#pragma once
// What the commands share: path handling relative to the context's folder, the usage messages,
// and loading the database the way both `info` and `build` need it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/game_database.h"
#include "cli/arguments.h"
#include "cli/cli.h"
#include "session/add_roms.h"

namespace tolvik::cli {

struct CommandUsage {
    std::string_view name;      // "info"
    std::string_view synopsis;  // the line after "Usage: "
    std::string_view details;   // what --help adds
};

// Prints "tolvik-cli NAME: PROBLEM" and the usage line on err; gives kExitUsage.
int usageError(CliContext& context, const CommandUsage& usage, std::string_view problem);
// The full help on out; gives kExitOk.
int printHelp(CliContext& context, const CommandUsage& usage);

// The progress line on a terminal: `text` (its control characters escaped) over the line shown
// before, and its clearing. Nothing unless the context shows progress.
void showProgress(CliContext& context, std::string_view text);
void clearProgress(CliContext& context);

// `path` taken from the context's folder unless it is absolute.
std::string resolvePath(const CliContext& context, const std::string& path);

// The operands as things to add, each named in messages and rows as it was given.
std::vector<AddItem> romItems(const CliContext& context, const std::vector<std::string>& operands);

// True when `path` names a folder (it opens for reading, but it is no file to read).
bool isDirectory(const std::string& path);
// True when the file opens for reading and is a regular file (no folder, FIFO or device).
bool opensForReading(const std::string& path);

// A missing file, or a folder, is an empty database (the build then reports that it cannot save).
// A file that is there but cannot be read, is not 8-bit text or is no regular file (a FIFO, a
// device) is an error: saving over it would lose its games, and a command that saves nothing
// (info) would show its known games as new ones. The message says which of the two stopped it.
enum class DatabaseUse { LookedIn, SavedTo };
bool loadDatabaseForCommand(GameDatabase& database, const std::string& path, CliContext& context,
                            std::string_view command, DatabaseUse use);

// The emulator image's length for the commands that walk an image: --emulator-size N, or the
// length of --emulator PATH rounded up to a multiple of 4, else the built-in image's. No value when
// the options are wrong or the file cannot be opened; the message is then printed and `status` set.
std::optional<uint64_t> emulatorSizeOption(const ParsedArguments& parsed, CliContext& context,
                                           const CommandUsage& usage, int& status);

}  // namespace tolvik::cli

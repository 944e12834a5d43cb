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

// The options both `info` and `build` take for patch files.
inline constexpr OptionDefinition kPatchOption{"patch", true};
inline constexpr OptionDefinition kNoPatchesOption{"no-patches", false};
// Their lines of the help, and what the help says of patches; literals, so that a usage text can
// be put together from them.
#define TOLVIK_CLI_PATCH_OPTIONS_HELP                                                                 \
    "  --patch PATCH    apply the IPS, UPS or BPS patch PATCH to the ROM given just before it (one\n" \
    "                   per ROM; the ROM must be one file, or an archive that holds one ROM)\n"       \
    "  --no-patches     do not apply the patches found beside the ROMs\n"
#define TOLVIK_CLI_PATCHES_HELP                                                                   \
    "A ROM named NAME.sfc (any extension) gets the patch NAME.bps, NAME.ups or NAME.ips found\n"  \
    "beside it, in its folder or in its zip archive, in that order of preference, the names\n"    \
    "matched in any case. The game is then the patched ROM: its CRC, header flags, size and,\n"   \
    "for a new game, the patch's name. A patch found beside a ROM that cannot be applied is\n"    \
    "named in a warning, and the ROM is taken as it is. A patch given with --patch that cannot\n" \
    "be applied stops the command: the exit status is 1 and nothing is written.\n"

// The operands as romItems makes them, each with the --patch given right after it, and whether to
// look for the patches beside them. No value, with `problem` set, for a --patch before any ROM or
// a second one for the same ROM.
std::optional<std::vector<AddItem>> romItemsWithPatches(const CliContext& context,
                                                        const ParsedArguments& parsed, std::string& problem);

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

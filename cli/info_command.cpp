// tolvik-cli info: what adding each ROM to the list would make of it, changing no file.

#include <cstdio>
#include <vector>

#include "catalogue/rom_entry_maker.h"
#include "cli/command_support.h"
#include "cli/json_text.h"
#include "platform/utf8_text.h"
#include "session/add_roms.h"

namespace tolvik::cli {
namespace {

// The default database path in this text is repeated as a literal in runInfo, so the two have to
// be changed together.
const CommandUsage kInfoUsage{
    "info", "tolvik-cli info [--database PATH] [--json] [--no-patches] ROM [--patch PATCH]...",
    "Shows, for each ROM, what adding it to the list would make of it. No file is changed.\n"
    "A ROM may be a file, a zip archive or a folder, as for build; the ROMs are added in order,\n"
    "so a second copy of a game takes the record the first one made, as a build would.\n"
    "\n"
    "  --database PATH  the game database (default ./quorvane.dat; a missing file is empty)\n"
    "  --json           print one JSON array with an object per ROM\n" TOLVIK_CLI_PATCH_OPTIONS_HELP
    "\n" TOLVIK_CLI_PATCHES_HELP
    "\n"
    "A doubtful ROM gets a note: \"header by internal header, not by size\" when its internal\n"
    "header overruled the copier header its size suggests, \"no valid internal header\" when\n"
    "neither choice shows one. It is still taken as shown.\n"
    "\n"
    "A ROM that cannot be added is named on stderr with the reason and left out; the exit status\n"
    "is then 1.\n"};

// New leaves the switch and takes the last return, which also gives every path a value without a
// default case.
std::string_view originText(RecordOrigin origin) {
    switch (origin) {
        case RecordOrigin::Database:
            return " (in the database)";
        case RecordOrigin::EarlierRow:
            return " (same game as a ROM above)";
        case RecordOrigin::New:
            break;
    }
    return " (new game)";
}

// The same three cases as originText, as bare words for the "record" member.
std::string_view originJson(RecordOrigin origin) {
    switch (origin) {
        case RecordOrigin::Database:
            return "database";
        case RecordOrigin::EarlierRow:
            return "earlier";
        case RecordOrigin::New:
            break;
    }
    return "new";
}

// With no notes the result is "[]", so the member is an array in either case.
std::string notesJson(const std::vector<std::string_view>& notes) {
    std::string json = "[";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        json += (i ? ", " : "") + jsonString(notes[i]);
    }
    return json + "]";
}

// The patch file the game was made with, or null.
std::string patchJson(const RomPatch* patch) {
    // The bare word null, which is why toJson passes the result through addRaw: add() would make
    // it the string "null".
    if (!patch) {
        return "null";
    }
    return JsonObject()
        .add("file", patch->shown)
        .add("format", patch->format)
        .add("sourceCrc", hexCrc(patch->sourceCrc))
        .add("targetCrc", hexCrc(patch->targetCrc))
        .str();
}

// "known" is true only for a record from the database. A second copy of a new game in the same run
// therefore has "known" false and "record" "earlier". "hasPatch" tells of patch text in the record
// and "patch" of the patch file applied to the ROM, and each is worked out without the other.
std::string toJson(const AddedRom& info) {
    const GameRecord& record = info.entry.record;
    return JsonObject()
        .add("path", info.shown)
        .add("roundedSize", info.roundedSize)
        .add("headerSize", info.entry.headerSize)
        .add("romSize", info.entry.bodySize)
        .add("crc", hexCrc(record.crc))
        .add("flags", record.flags)
        .add("known", info.origin == RecordOrigin::Database)
        .add("record", originJson(info.origin))
        .add("name", shownText(record.nameView()))
        .add("hasPatch", record.patchText != nullptr)
        .addRaw("patch", patchJson(info.entry.patch.get()))
        .addRaw("notes", notesJson(entryNotes(info.entry)))
        .str();
}

void printText(std::ostream& out, const AddedRom& info) {
    const GameRecord& record = info.entry.record;
    char flags[16];
    // Not padded, unlike the flags that inspect prints: a value of 10 is shown as 0xA. The longest
    // result, "0x" and 8 digits, fits the buffer.
    std::snprintf(flags, sizeof flags, "0x%X", static_cast<unsigned>(record.flags));
    // A name an older database holds in Windows-1252 is printed as the window shows it, in UTF-8.
    out << info.shown << "\n"
        << "  name:        " << shownText(record.nameView()) << originText(info.origin) << "\n"
        << "  crc:         " << hexCrc(record.crc) << "\n"
        << "  size:        " << info.roundedSize << " rounded, copier header " << info.entry.headerSize
        << ", body " << info.entry.bodySize << "\n"
        << "  flags:       " << flags << "\n"
        << "  patch text:  " << (record.patchText ? "yes" : "no") << "\n";
    // The pointer is borrowed from the entry and is null when no patch file was applied; the line
    // is then left out.
    if (const RomPatch* patch = info.entry.patch.get()) {
        out << "  patched:     by " << patch->shown << " (" << patch->format << ") from the ROM with CRC "
            << hexCrc(patch->sourceCrc) << "\n";
    }
    // Doubtful files are still added; the note says what to check.
    for (std::string_view note : entryNotes(info.entry)) {
        out << "  note:        " << note << "\n";
    }
}

}  // namespace

// Works as a trial run of the build's add step: the records are looked up and added in a
// GameDatabase held in memory, which is never saved here. That is what keeps the command from
// changing the user's database.
int runInfo(const std::vector<std::string>& args, CliContext& context) {
    std::string problem;
    auto parsed =
        parseArguments(args, {{"database", true}, {"json", false}, kPatchOption, kNoPatchesOption}, problem);
    if (!parsed) {
        return usageError(context, kInfoUsage, problem);
    }
    if (parsed->help) {
        return printHelp(context, kInfoUsage);
    }
    if (parsed->operands.empty()) {
        return usageError(context, kInfoUsage, "no ROM given");
    }
    // A --patch before any ROM, or a second one for the same ROM, is a usage error and is found
    // here, before the database is read.
    auto items = romItemsWithPatches(context, *parsed, problem);
    if (!items) {
        return usageError(context, kInfoUsage, problem);
    }
    GameDatabase database;
    // LookedIn makes the error text fit a command that only reads. Going on with a database that
    // failed to load would show its known games as new.
    if (!loadDatabaseForCommand(database, resolvePath(context, parsed->value("database", "./quorvane.dat")),
                                context, "info", DatabaseUse::LookedIn)) {
        return kExitFailure;
    }

    // The session's add, as a build makes it: a second copy of a game takes the first one's record.
    AddOptions options;
    // The option is a negative, so its presence turns the search beside the ROMs off. Patches
    // given with --patch travel in the items and do not depend on it.
    options.patchesBeside = !parsed->has(kNoPatchesOption.name);
    const AddOutcome added = addRoms(database, *items, options);
    // A refused ROM has no row in the output and makes the exit status a failure. A warning below
    // changes neither.
    for (const std::string& refusal : added.refusals) {
        context.err << "tolvik-cli info: can't read " << refusal << "\n";
    }
    for (const std::string& warning : added.warnings) {
        context.err << "tolvik-cli info: warning: " << warning << "\n";
    }
    const std::vector<AddedRom>& infos = added.rows;
    // One refusal is enough: with three ROMs and one refused, two are shown and the command still
    // ends with kExitFailure.
    const bool anyFailed = !added.refusals.empty();

    // The array is printed even when every ROM was refused, as "[]", so a reader of the JSON
    // always gets a complete value.
    if (parsed->has("json")) {
        context.out << "[";
        for (std::size_t i = 0; i < infos.size(); ++i) {
            context.out << (i ? ",\n " : "") << toJson(infos[i]);
        }
        context.out << "]\n";
    } else {
        for (const AddedRom& info : infos) {
            printText(context.out, info);
        }
    }
    return anyFailed ? kExitFailure : kExitOk;
}

}  // namespace tolvik::cli

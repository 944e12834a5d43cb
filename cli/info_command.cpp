// tolvik-cli info: what adding each ROM to the list would make of it, changing no file.

#include <cstdio>
#include <vector>

#include "platform/utf8_text.h"
#include "platform/path_text.h"
#include "catalogue/rom_entry_maker.h"
#include "cli/command_support.h"
#include "cli/json_text.h"

namespace tolvik::cli {
namespace {

const CommandUsage kInfoUsage{
    "info", "tolvik-cli info [--database PATH] [--json] ROM...",
    "Shows, for each ROM, what adding it to the list would make of it. No file is changed.\n"
    "\n"
    "  --database PATH  the game database (default ./quorvane.dat; a missing file is empty)\n"
    "  --json           print one JSON array with an object per ROM\n"
    "\n"
    "A doubtful ROM gets a note: \"header by internal header, not by size\" when its internal\n"
    "header overruled the copier header its size suggests, \"no valid internal header\" when\n"
    "neither choice shows one. It is still taken as shown.\n"
    "\n"
    "A ROM that cannot be opened is named on stderr and left out; the exit status is then 1.\n"};

struct RomInfo {
    std::string path;  // as given
    MadeEntry made;
};

std::string notesJson(const std::vector<std::string_view>& notes) {
    std::string json = "[";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        json += (i ? ", " : "") + jsonString(notes[i]);
    }
    return json + "]";
}

std::string toJson(const RomInfo& info) {
    const GameRecord& record = info.made.entry.record;
    return JsonObject()
        .add("path", info.path)
        .add("roundedSize", info.made.roundedSize)
        .add("headerSize", info.made.entry.headerSize)
        .add("romSize", info.made.entry.bodySize)
        .add("crc", hexCrc(record.crc))
        .add("flags", record.flags)
        .add("known", info.made.known)
        .add("name", shownText(record.nameView()))
        .add("hasPatch", record.patchText != nullptr)
        .addRaw("notes", notesJson(entryNotes(info.made.entry)))
        .str();
}

void printText(std::ostream& out, const RomInfo& info) {
    const GameRecord& record = info.made.entry.record;
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%X", static_cast<unsigned>(record.flags));
    // A name an older database holds in Windows-1252 is printed as the window shows it, in UTF-8.
    out << info.path << "\n"
        << "  name:        " << shownText(record.nameView())
        << (info.made.known ? " (in the database)" : " (new game)") << "\n"
        << "  crc:         " << hexCrc(record.crc) << "\n"
        << "  size:        " << info.made.roundedSize << " rounded, copier header "
        << info.made.entry.headerSize << ", body " << info.made.entry.bodySize << "\n"
        << "  flags:       " << flags << "\n"
        << "  patch text:  " << (record.patchText ? "yes" : "no") << "\n";
    // Doubtful files are still added; the note says what to check.
    for (std::string_view note : entryNotes(info.made.entry)) {
        out << "  note:        " << note << "\n";
    }
}

}  // namespace

int runInfo(const std::vector<std::string>& args, CliContext& context) {
    std::string problem;
    auto parsed = parseArguments(args, {{"database", true}, {"json", false}}, problem);
    if (!parsed) {
        return usageError(context, kInfoUsage, problem);
    }
    if (parsed->help) {
        return printHelp(context, kInfoUsage);
    }
    if (parsed->operands.empty()) {
        return usageError(context, kInfoUsage, "no ROM given");
    }
    GameDatabase database;
    if (!loadDatabaseForCommand(database, resolvePath(context, parsed->value("database", "./quorvane.dat")),
                                context, "info", DatabaseUse::LookedIn)) {
        return kExitFailure;
    }

    std::vector<RomInfo> infos;
    bool anyFailed = false;
    for (const std::string& operand : parsed->operands) {
        const std::string path = resolvePath(context, operand);
        // A folder does not open as a ROM, so it is reported like a missing file.
        SplitPath split = splitRomPath(path);
        MadeEntries made = makeRomEntries(database, split.directory, split.fileName);
        for (const std::string& refusal : made.refusals) {
            context.err << "tolvik-cli info: can't read " << refusal << "\n";
            anyFailed = true;
        }
        if (made.entries.empty() && made.refusals.empty()) {
            context.err << "tolvik-cli info: can't open the ROM " << operand << "\n";
            anyFailed = true;
        }
        // The ROMs of an archive are shown as the path the list keeps for them.
        for (MadeEntry& entry : made.entries) {
            const bool archive = entry.entry.directory != split.directory;
            // Each ROM is judged against the database file alone: a new game stored by one ROM would
            // otherwise make a later copy of it look known.
            if (!entry.known) {
                database.erase(entry.entry.record.crc);
            }
            const std::string shown = archive ? joinPath(operand, entry.entry.fileName) : operand;
            infos.push_back({shown, std::move(entry)});
        }
    }

    if (parsed->has("json")) {
        context.out << "[";
        for (std::size_t i = 0; i < infos.size(); ++i) {
            context.out << (i ? ",\n " : "") << toJson(infos[i]);
        }
        context.out << "]\n";
    } else {
        for (const RomInfo& info : infos) {
            printText(context.out, info);
        }
    }
    return anyFailed ? kExitFailure : kExitOk;
}

}  // namespace tolvik::cli

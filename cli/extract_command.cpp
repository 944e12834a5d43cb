// tolvik-cli extract: the games of a compilation image written back out as ROM files, with a
// database that gives each its settings again, so that building those files in image order gives
// the same image.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "catalogue/crc32.h"
#include "platform/file_system.h"
#include "platform/utf8_text.h"
#include "platform/path_text.h"
#include "catalogue/rom_entry_maker.h"
#include "catalogue/rom_identification.h"
#include "cli/command_support.h"
#include "cli/file_names.h"
#include "image/image_walker.h"
#include "cli/json_text.h"

namespace tolvik::cli {
namespace {

const CommandUsage kExtractUsage{
    "extract", "tolvik-cli extract [--emulator-size N | --emulator PATH] [--to DIR] [--json] IMAGE",
    "Walks a compilation image as \"inspect\" does and writes each game's body into DIR as a ROM\n"
    "file named after the game, and the games' settings into DIR/quorvane.dat (merged into the one\n"
    "there). Building the files in the order printed, with that database and the same emulator\n"
    "image, gives the same image again.\n"
    "\n"
    "  --emulator-size N  the emulator image's length in bytes (default: the built-in one's)\n"
    "  --emulator PATH    take the length from this file, rounded up to a multiple of 4\n"
    "  --to DIR           the folder to write into (default: the current one; made if missing)\n"
    "  --json             print a JSON array of {file, name, crc}, one object per game\n"
    "\n"
    "A patched game is written as the image holds it, patch applied, and its record has no patch\n"
    "text. A malformed image extracts nothing (exit status 1).\n"};

constexpr std::string_view kRomExtension = ".smc";

// The smallest percent that the image's writer turns into `in256ths` again. A value no percent
// gives (no image written by this program has one) gets the nearest percent above it.
int32_t percentFor256ths(int32_t in256ths) {
    if (in256ths <= 0) {
        return 0;
    }
    return static_cast<int32_t>((int64_t{in256ths} * 100 + 255) / 256);
}

GameRecord recordFor(const WalkedGame& game, uint32_t crc) {
    GameRecord record;
    // No image this program writes has these in a name, but a line of the database file cannot
    // hold them: such a name would split its line or shift its fields.
    std::string name = game.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '|' || c == '\r' || c == '\n'; }, ' ');
    record.setName(name);
    record.crc = crc;
    record.flags = game.flags;
    record.evenMoreSettings = game.evenMoreSettings;
    record.autoscrollAddress = game.autoscrollAddress;
    record.autoscrollAddress2 = game.autoscrollAddress2;
    record.autoscrollScale = percentFor256ths(game.autoscrollScale);
    record.autoscrollOffset = game.autoscrollOffset;
    return record;
}

struct ExtractedGame {
    std::string fileName;
    std::string shownPath;  // as printed: DIR as given, then the file name
    std::string name;
    uint32_t crc = 0;  // the body's, under which the database holds the game
};

// Writes the body so that adding the file reads exactly `body` back: as it is when the copier
// header decision agrees, else behind a blank copier header. When neither reads back (a body of
// no recognisable game whose size says "header" either way), the bare body stays and false comes
// back.
bool writeRomFile(const std::string& directory, const std::string& fileName, std::string_view body,
                  bool& written) {
    const std::string path = joinPath(directory, fileName);
    const auto readsBack = [&](int32_t headerSize) {
        GameDatabase scratch;
        const auto made = makeRomEntry(scratch, std::make_shared<const std::string>(directory), fileName);
        return made && made->entry.headerSize == headerSize;
    };
    written = writeFileAtomically(path, body, false);
    if (!written || readsBack(0)) {
        return true;
    }
    const std::string headered = std::string(kCopierHeaderSize, '\0') + std::string(body);
    written = writeFileAtomically(path, headered, false);
    if (!written || readsBack(kCopierHeaderSize)) {
        return true;
    }
    written = writeFileAtomically(path, body, false);
    return false;
}

void printJson(std::ostream& out, const std::vector<ExtractedGame>& games) {
    out << "[";
    for (std::size_t i = 0; i < games.size(); ++i) {
        out << (i ? ",\n " : "")
            << JsonObject()
                   .add("file", games[i].shownPath)
                   .add("name", shownText(games[i].name))
                   .add("crc", hexCrc(games[i].crc))
                   .str();
    }
    out << "]\n";
}

TakenNames namesIn(const std::string& directory) {
    TakenNames taken;
    for (const std::string& name : folderNames(directory)) {
        taken.add(name);
    }
    return taken;
}

}  // namespace

int runExtract(const std::vector<std::string>& args, CliContext& context) {
    std::string problem;
    auto parsed = parseArguments(
        args, {{"emulator-size", true}, {"emulator", true}, {"to", true}, {"json", false}}, problem);
    if (!parsed) {
        return usageError(context, kExtractUsage, problem);
    }
    if (parsed->help) {
        return printHelp(context, kExtractUsage);
    }
    if (parsed->operands.size() != 1) {
        return usageError(context, kExtractUsage,
                          parsed->operands.empty() ? "no image given" : "give one image");
    }
    int status = kExitOk;
    const std::optional<uint64_t> emulatorSize = emulatorSizeOption(*parsed, context, kExtractUsage, status);
    if (!emulatorSize) {
        return status;
    }

    const std::string& operand = parsed->operands.front();
    const std::string imagePath = resolvePath(context, operand);
    if (isDirectory(imagePath)) {
        context.err << "tolvik-cli extract: " << operand << " is a folder, not an image\n";
        return kExitFailure;
    }
    std::string image;
    const ImageWalk walk = walkImageFile(imagePath, *emulatorSize, &image);
    if (!walk.ok) {
        context.err << "tolvik-cli extract: " << operand << ": " << walk.error << "; nothing extracted.\n";
        return kExitFailure;
    }

    const std::string shownDirectory = parsed->value("to", "");
    const std::string directory = resolvePath(context, shownDirectory.empty() ? "." : shownDirectory);
    if (!makeFolders(directory)) {
        context.err << "tolvik-cli extract: can't make the folder " << directory << "; nothing extracted.\n";
        return kExitFailure;
    }
    // The database is read before anything is written: one that is there but unreadable would
    // otherwise be replaced by the extracted games alone.
    const std::string databasePath = joinPath(directory, kDatabaseFileName);
    GameDatabase database;
    if (!loadDatabaseForCommand(database, databasePath, context, "extract", DatabaseUse::SavedTo)) {
        return kExitFailure;
    }

    TakenNames taken = namesIn(directory);
    std::vector<ExtractedGame> extracted;
    bool failed = false;
    for (std::size_t i = 0; i < walk.games.size(); ++i) {
        const WalkedGame& game = walk.games[i];
        const std::string which = "game " + std::to_string(i + 1) + " (\"" + shownText(game.name) + "\")";
        std::string_view body(image.data() + game.offset + kGameHeaderSize,
                              static_cast<std::size_t>(game.romSize));
        // The fill bytes the image added after the ROM file's end are left out again, so that the
        // file has the CRC the header names. A patched body has another CRC whatever is cut.
        body.remove_suffix(game.fillBytes);
        const uint32_t crc = game.bodyCrcMatches ? game.crc : crc32Update(0, body.data(), body.size());

        ExtractedGame out;
        out.fileName = taken.claim(safeFileName(game.name), kRomExtension);
        out.shownPath = shownDirectory.empty() ? out.fileName : joinPath(shownDirectory, out.fileName);
        out.name = game.name;
        out.crc = crc;
        bool written = false;
        const bool readsBack = writeRomFile(directory, out.fileName, body, written);
        if (!written) {
            context.err << "tolvik-cli extract: can't write " << joinPath(directory, out.fileName) << "\n";
            failed = true;
            continue;
        }
        if (!readsBack) {
            context.err << "tolvik-cli extract: warning: " << out.shownPath << " (" << which
                        << ") will be read with another copier header than the image had; building from it "
                           "will not give the same image.\n";
        }
        if (!game.bodyCrcMatches) {
            context.err << "tolvik-cli extract: note: " << which
                        << " was patched or its CRC differs; it is written as the image holds it, under CRC "
                        << hexCrc(crc) << " instead of " << hexCrc(game.crc) << ".\n";
        }
        GameRecord record = recordFor(game, crc);
        const auto held = std::find_if(extracted.begin(), extracted.end(),
                                       [&](const ExtractedGame& e) { return e.crc == crc; });
        if (held != extracted.end() && database.records.count(crc) &&
            std::memcmp(static_cast<const GameHeaderFields*>(&database.records[crc]),
                        static_cast<const GameHeaderFields*>(&record), sizeof(GameHeaderFields)) != 0) {
            context.err << "tolvik-cli extract: note: " << held->shownPath << " and " << out.shownPath
                        << " are the same game with other settings; the database keeps those of "
                        << out.shownPath << ".\n";
        }
        // Later blocks win: of two rows of one game, only the first has been through the settings
        // panel on the way into the image, and the others keep what the database held.
        database.records[crc] = record;
        extracted.push_back(std::move(out));
    }

    if (!saveDatabase(database, databasePath)) {
        context.err
            << "tolvik-cli extract: the ROM files were written, but the database could not be written to "
            << databasePath << ".\n";
        failed = true;
    }
    if (parsed->has("json")) {
        printJson(context.out, extracted);
    } else {
        for (const ExtractedGame& game : extracted) {
            context.out << game.shownPath << "\n";
        }
    }
    return failed ? kExitFailure : kExitOk;
}

}  // namespace tolvik::cli

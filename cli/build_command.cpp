// tolvik-cli build: what adding the ROMs to an empty list and clicking "Save..." does, without the
// window. The list, the estimate and the order of the writes are the window's; only the way the
// result is reported differs.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "catalogue/rom_entry_maker.h"
#include "cli/command_support.h"
#include "image/compilation.h"

namespace tolvik::cli {
namespace {

const CommandUsage kBuildUsage{
    "build", "tolvik-cli build [--output PATH] [--database PATH] [--emulator PATH] ROM...",
    "Adds the ROMs, in this order, to an empty list and saves the compilation image, as \"Save...\"\n"
    "does in the window, then writes the game database back.\n"
    "\n"
    "  --output PATH    the image to write (default ./Tolvik.ds.gba)\n"
    "  --database PATH  the game database (default ./quorvane.dat; a missing file is empty)\n"
    "  --emulator PATH  the emulator image to put first (default ./Tolvik.bin when it exists,\n"
    "                   else the built-in one)\n"
    "\n"
    "A ROM that cannot be opened is skipped with a warning. Exit status 1 when nothing could be\n"
    "written, and when the image was written but the database was not.\n"};

// Adding to an empty list selects row 0, and "Save..." first commits the settings panel into that
// row and the database. The panel shows every field in a form that reads back unchanged, except
// the flags: only the upper half and the bits with a check box survive the commit.

}  // namespace

int runBuild(const std::vector<std::string>& args, CliContext& context) {
    std::string problem;
    auto parsed = parseArguments(args, {{"output", true}, {"database", true}, {"emulator", true}}, problem);
    if (!parsed) {
        return usageError(context, kBuildUsage, problem);
    }
    if (parsed->help) {
        return printHelp(context, kBuildUsage);
    }
    const std::string outputPath = resolvePath(context, parsed->value("output", "./Tolvik.ds.gba"));
    const std::string databasePath = resolvePath(context, parsed->value("database", "./quorvane.dat"));
    const bool emulatorGiven = parsed->has("emulator");
    const std::string emulatorPath = resolvePath(context, parsed->value("emulator", "./Tolvik.bin"));
    // The window falls back quietly when Tolvik.bin is missing; a file named on the command line
    // was asked for, so building without it would be a surprise.
    if (emulatorGiven && !opensForReading(emulatorPath)) {
        context.err << "tolvik-cli build: can't open the emulator image " << emulatorPath
                    << "; nothing written.\n";
        return kExitFailure;
    }

    GameDatabase database;
    if (!loadDatabaseForCommand(database, databasePath, context, "build", DatabaseUse::SavedTo)) {
        return kExitFailure;
    }
    const DatabaseSnapshot asLoaded = snapshotOf(database);

    // Each ROM is opened and read once, and its entry made from those bytes as its block goes
    // out; before anything is written, the list is known (sizes, what opens, which archive
    // members read), in the order and with the warnings adding the ROMs gives. Meanwhile the ROMs
    // stay open, or are held in memory, no more than the size limit lets the list hold.
    std::vector<PlannedRow> rows;
    rows.reserve(parsed->operands.size());
    int64_t estimate = kStartingEstimate;
    int skipped = 0;
    const std::size_t total = parsed->operands.size();
    // The ROMs stay open from their measuring to their block, as many as the system allows; the
    // others are read as they are measured and held.
    const std::size_t openBudget = filesToKeepOpen();
    std::size_t keptOpen = 0;
    for (std::size_t i = 0; i < total; ++i) {
        const std::string& operand = parsed->operands[i];
        if (context.progress) {
            showProgress(context, "Reading ROM " + std::to_string(i + 1) + " of " + std::to_string(total) +
                                      ": " + operand);
        }
        const std::string path = resolvePath(context, operand);
        // A folder does not open as a ROM, so it is skipped like a missing file.
        SplitPath split = splitRomPath(path);
        PlannedRows planned =
            planRomEntries(split.directory, split.fileName, kSizeLimit - estimate, keptOpen < openBudget);
        if (!planned.refusals.empty() || planned.rows.empty()) {
            clearProgress(context);
        }
        for (const std::string& refusal : planned.refusals) {
            context.err << "tolvik-cli build: warning: skipping " << refusal << "\n";
            ++skipped;
        }
        if (planned.rows.empty() && planned.refusals.empty()) {
            context.err << "tolvik-cli build: warning: skipping " << operand << ": can't open it\n";
            ++skipped;
        }
        for (PlannedRow& row : planned.rows) {
            keptOpen += row.open ? 1 : 0;
            estimate += row.roundedSize + kRecordCost;
            // A list over the limit is refused before anything is written: its archive members
            // need not stay in memory.
            if (estimate >= kSizeLimit) {
                std::vector<uint8_t>().swap(row.bytes);
            }
            rows.push_back(std::move(row));
        }
    }
    clearProgress(context);

    if (const std::string problem = sizeLimitProblem(estimate, emulatorPath); !problem.empty()) {
        // The window's second line speaks of its list; here the ROMs are the command's operands.
        context.err << (problem == kSizeLimitMessage ? std::string("32MB size limit exceeded.") : problem)
                    << "\n";
        return kExitFailure;
    }
    if (rows.empty()) {
        context.err << "tolvik-cli build: no ROM was added; nothing written.\n";
        return kExitFailure;
    }

    CompilationRequest request;
    for (const PlannedRow& row : rows) {
        request.rows.push_back(&row.entry);
        request.rowFiles.push_back(row.file);
    }
    request.outputPath = outputPath;
    request.emulatorImagePath = emulatorPath;
    request.databasePath = databasePath;
    request.loadRow = [&rows](int row, BodyBuffer& rom) {
        PlannedRow& planned = rows[static_cast<std::size_t>(row)];
        if (planned.open) {
            const LoadedRom loaded = loadRom(planned.open, planned.openSize, rom);
            planned.open.close();
            return loaded;
        }
        return planned.held ? takeRom(std::move(planned.bytes), rom) : loadRom(romPath(planned.entry), rom);
    };
    // The entries are made in row order, so the database grows as adding the ROMs makes it grow.
    RomEntry* first = nullptr;
    request.makeEntry = [&rows, &database, &first](int row, std::span<const uint8_t> rom) -> const RomEntry& {
        RomEntry& entry = rows[static_cast<std::size_t>(row)].entry;
        entry = makeRomEntryFrom(database, entry, rom).entry;
        if (!first) {
            // The committed row goes out with the panel's flags; the database gets them after
            // the other rows were made, as a same game further down the list copies its record
            // from before the commit.
            first = &entry;
            first->record.flags &= kPanelFlagBits;
        }
        return entry;
    };
    if (context.progress) {
        const std::size_t count = request.rows.size();
        request.onBlock = [&context, count](int row, const std::string& path) {
            showProgress(context, "Writing game " + std::to_string(row + 1) + " of " + std::to_string(count) +
                                      ": " + path);
        };
    }
    const CompilationResult result = writeCompilation(request);
    clearProgress(context);
    if (!result.ok) {
        context.err << (result.message.empty() ? cantWriteMessage(outputPath) : result.message) << "\n";
        return kExitFailure;
    }
    skipped += result.rowsSkipped;
    if (first) {
        storeGameRecord(database, *first);
    }

    // Merged under the database's lock, so that a build running beside this one keeps its games.
    const DatabaseSaveResult saved = saveDatabaseMerged(database, asLoaded, databasePath);
    context.out << "Wrote " << result.blocksWritten << (result.blocksWritten == 1 ? " game" : " games")
                << " to " << outputPath << " (" << skipped << " skipped), " << result.imageSize
                << " bytes.\n";
    if (!saved.message.empty()) {
        context.err << "tolvik-cli build: the image was written, but " << saved.message
                    << "; the database was left as it was.\n";
        return kExitFailure;
    }
    if (saved.outcome != DatabaseSave::Saved) {
        context.err << "tolvik-cli build: the image was written, but the database could not be written to "
                    << databasePath << ".\n";
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace tolvik::cli

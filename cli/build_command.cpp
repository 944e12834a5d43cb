// tolvik-cli build: what adding the ROMs to an empty list and clicking "Save..." does, without the
// window: the session's add and save, reported as text.

#include <cstdint>
#include <vector>

#include "cli/command_support.h"
#include "image/compilation.h"
#include "session/add_roms.h"
#include "session/panel_fields.h"
#include "session/save_session.h"

namespace tolvik::cli {
namespace {

const CommandUsage kBuildUsage{
    "build",
    "tolvik-cli build [--output PATH] [--database PATH] [--emulator PATH] [--no-patches] ROM [--patch "
    "PATCH]...",
    "Adds the ROMs, in this order, to an empty list and saves the compilation image, as \"Save...\"\n"
    "does in the window, then writes the game database back. A ROM may be a file, a zip archive\n"
    "or a folder (its ROMs and zip archives, subfolders after files, by name).\n"
    "\n"
    "  --output PATH    the image to write (default ./Tolvik.ds.gba)\n"
    "  --database PATH  the game database (default ./quorvane.dat; a missing file is empty)\n"
    "  --emulator PATH  the emulator image to put first (default ./Tolvik.bin when it exists,\n"
    "                   else the built-in one)\n" TOLVIK_CLI_PATCH_OPTIONS_HELP "\n" TOLVIK_CLI_PATCHES_HELP
    "\n"
    "A ROM that cannot be added or read is skipped with a warning that says why. Exit status 1\n"
    "when nothing could be written, and when the image was written but the database was not.\n"};

constexpr std::string_view kPrefix = "tolvik-cli build: ";

// What the panel's commit does with the fields it shows for row 0, untouched.
void commitShownPanel(RomEntry& entry) {
    commitAsShown(entry.record);
}

}  // namespace

int runBuild(const std::vector<std::string>& args, CliContext& context) {
    std::string problem;
    auto parsed = parseArguments(
        args, {{"output", true}, {"database", true}, {"emulator", true}, kPatchOption, kNoPatchesOption},
        problem);
    if (!parsed) {
        return usageError(context, kBuildUsage, problem);
    }
    if (parsed->help) {
        return printHelp(context, kBuildUsage);
    }
    if (parsed->operands.empty()) {
        return usageError(context, kBuildUsage, "no ROM given");
    }
    auto items = romItemsWithPatches(context, *parsed, problem);
    if (!items) {
        return usageError(context, kBuildUsage, problem);
    }
    const std::string outputPath = resolvePath(context, parsed->value("output", "./Tolvik.ds.gba"));
    const std::string databasePath = resolvePath(context, parsed->value("database", "./quorvane.dat"));
    const bool emulatorGiven = parsed->has("emulator");
    const std::string emulatorPath = resolvePath(context, parsed->value("emulator", "./Tolvik.bin"));
    // The window falls back quietly when Tolvik.bin is missing; a file named on the command line
    // was asked for, so building without it would be a surprise.
    if (emulatorGiven && !opensForReading(emulatorPath)) {
        context.err << kPrefix << "can't open the emulator image " << emulatorPath << " ("
                    << describeLastFileError() << "); nothing written.\n";
        return kExitFailure;
    }

    GameDatabase database;
    if (!loadDatabaseForCommand(database, databasePath, context, "build", DatabaseUse::SavedTo)) {
        return kExitFailure;
    }
    const DatabaseSnapshot asLoaded = snapshotOf(database);

    // Sizes only: each ROM is read once, as its block goes out, and its entry made from those bytes.
    AddOptions options;
    options.inspect = false;
    // The ROMs stay open from their measuring to their blocks, as many as the system allows; the
    // others are read as they are measured and held while the list has room for them.
    options.keepOpen = filesToKeepOpen();
    options.holdUpTo = kSizeLimit - kStartingEstimate;
    options.patchesBeside = !parsed->has(kNoPatchesOption.name);
    if (context.progress) {
        options.progress = [&context](int done, int total, const std::string& name) {
            showProgress(context, "Reading ROM " + std::to_string(done + 1) + " of " + std::to_string(total) +
                                      ": " + name);
            return true;
        };
    }
    AddOutcome added = addRoms(database, *items, options);
    clearProgress(context);
    // A patch asked for and refused: building without it would give another game than the one
    // asked for.
    if (added.givenPatchRefused) {
        for (const std::string& refusal : added.refusals) {
            context.err << kPrefix << "can't add " << refusal << "\n";
        }
        context.err << kPrefix << "nothing written.\n";
        return kExitFailure;
    }
    for (const std::string& refusal : added.refusals) {
        context.err << kPrefix << "warning: skipping " << refusal << "\n";
    }
    for (const std::string& warning : added.warnings) {
        context.err << kPrefix << "warning: " << warning << "\n";
    }

    SaveRequest request;
    request.build.outputPath = outputPath;
    request.build.databasePath = databasePath;
    request.build.emulatorImagePath = emulatorPath;
    request.estimate = kStartingEstimate;
    for (const AddedRom& row : added.rows) {
        request.build.rows.push_back(&row.entry);
        request.build.rowFiles.push_back(row.identity);
        request.estimate += row.roundedSize + kRecordCost;
    }
    request.database = &database;
    request.asLoaded = &asLoaded;
    request.planned = &added.rows;
    // Adding to an empty list selects row 0, and "Save..." first commits the panel into it.
    request.commitRow0 = commitShownPanel;
    if (context.progress) {
        request.onBlock = [&context](int row, int rows, const std::string& shown) {
            showProgress(context, "Writing game " + std::to_string(row + 1) + " of " + std::to_string(rows) +
                                      ": " + shown);
        };
    }
    const SaveResult result = saveSession(request);
    clearProgress(context);
    if (!result.imageWritten) {
        // The window's second line speaks of its list; here the ROMs are the command's operands.
        context.err << kPrefix
                    << (result.imageProblem == kSizeLimitMessage ? std::string("32MB size limit exceeded.")
                                                                 : result.imageProblem)
                    << "\n";
        return kExitFailure;
    }
    const std::size_t skipped = added.refusals.size() + result.skipped.size();
    context.out << "Wrote " << result.rowsWritten.size()
                << (result.rowsWritten.size() == 1 ? " game" : " games") << " to " << outputPath << " ("
                << skipped << " skipped), " << result.imageSize << " bytes.\n";
    for (const SkippedRow& row : result.skipped) {
        context.err << kPrefix << "warning: skipping " << row.reason << "\n";
    }
    if (result.placeholderEmulator) {
        context.err << kPrefix << "warning: " << placeholderNote(result) << "\n";
    }
    bool failed = false;
    for (const std::string* problem : {&result.databaseProblem, &result.listProblem}) {
        if (!problem->empty()) {
            context.err << kPrefix << *problem << "\n";
            failed = true;
        }
    }
    return failed ? kExitFailure : kExitOk;
}

}  // namespace tolvik::cli

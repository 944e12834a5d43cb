// tolvik-cli extract: the games of a compilation image written back out as ROM files, with a
// database that gives each its settings again, so that building those files in image order gives
// the same image.

#include <vector>

#include "cli/command_support.h"
#include "cli/json_text.h"
#include "platform/file_error.h"
#include "platform/path_text.h"
#include "platform/utf8_text.h"
#include "session/extract.h"

namespace tolvik::cli {
namespace {

// The synopsis is what a usage error shows, and the details are added by --help. The option names
// here are plain text, so an option added to the list that runExtract gives parseArguments has to
// be added here by hand too.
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
    "Every file is a new one: a name taken in DIR (or one that differs from it only in case) is\n"
    "passed over for \"NAME (2).smc\" and so on. A record of DIR/quorvane.dat that the image's\n"
    "record replaces is named, with the patch text it loses.\n"
    "\n"
    "A patched game is written as the image holds it, patch applied, and its record has no patch\n"
    "text. A malformed image extracts nothing (exit status 1).\n"};

// One written file beside the path to print for it. The pointer leads into ExtractResult::files
// and owns nothing, so that vector must outlive the ShownFile and must not grow meanwhile.
struct ShownFile {
    std::string path;  // as printed: DIR as given, then the file name
    const ExtractedFile* file;
};

// The separator goes before every object but the first, so no comma trails and an empty list comes
// out as "[]". The path is passed as it is because add() escapes it.
void printJson(std::ostream& out, const std::vector<ShownFile>& files) {
    out << "[";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out << (i ? ",\n " : "")
            << JsonObject()
                   .add("file", files[i].path)
                   .add("name", shownText(files[i].file->name))
                   .add("crc", hexCrc(files[i].file->crc))
                   .str();
    }
    out << "]\n";
}

// Only a count of exactly 1 takes the singular, so zero reads "0 games".
std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A file that could not be written, and a database that could not be saved: what was written
// and what was not, each with the system's cause.
void reportFailures(CliContext& context, const ExtractResult& result) {
    const std::string prefix = "tolvik-cli extract: ";
    // A failed write leaves the files before it in result.files. With 2 entries there and a
    // gameCount of 5, the text ends "stopped after 2 of 5 games, whose files are listed."
    if (result.stop == ExtractStop::File) {
        context.err << prefix << "can't write " << result.failedPath << ": " << result.cause;
        if (result.files.empty()) {
            context.err << "; nothing extracted.\n";
        } else {
            context.err << "; stopped after " << result.files.size() << " of "
                        << plural(result.gameCount, "game", "games") << ", whose files are listed.\n";
        }
    }
    // Checked apart from the file failure above, so one run can report both. A database that was
    // never tried is no failure of its own and adds no message.
    if (!result.databaseTried || result.database.outcome == DatabaseSave::Saved) {
        return;
    }
    // Locked and NotSafe come with their own words, which name the file.
    const FileError cause =
        result.database.cause == FileError::None ? FileError::Other : result.database.cause;
    // A message that came with the outcome is preferred. Without one the sentence is put together
    // from the path and the cause, where FileError::None has been turned into Other so that a
    // failed save is never described as no error.
    context.err << prefix << "the database "
                << (result.database.message.empty()
                        ? result.databasePath + " was not written: " + std::string(describeFileError(cause))
                        : "was not written: " + result.database.message);
    // The ROM files stay in the folder although their settings were not saved, so the user is told
    // how many are affected. With no file written the clause is left out.
    if (!result.files.empty()) {
        context.err << "; the " << plural(result.files.size(), "ROM file", "ROM files")
                    << " written have no settings saved";
    }
    context.err << ".\n";
}

}  // namespace

// Checks the arguments, lets extractImage do all the work, then only reports on its result. Notes,
// warnings and errors go to err and the list of files to out, so that the output of --json holds
// nothing but the array.
int runExtract(const std::vector<std::string>& args, CliContext& context) {
    std::string problem;
    auto parsed = parseArguments(
        args, {{"emulator-size", true}, {"emulator", true}, {"to", true}, {"json", false}}, problem);
    if (!parsed) {
        return usageError(context, kExtractUsage, problem);
    }
    // Help comes before the operand count is looked at, so "extract --help" works without an
    // image.
    if (parsed->help) {
        return printHelp(context, kExtractUsage);
    }
    if (parsed->operands.size() != 1) {
        return usageError(context, kExtractUsage,
                          parsed->operands.empty() ? "no image given" : "give one image");
    }
    int status = kExitOk;
    const std::optional<uint64_t> emulatorSize = emulatorSizeOption(*parsed, context, kExtractUsage, status);
    // No value means that emulatorSizeOption has already printed its message and set status, so
    // nothing is added here.
    if (!emulatorSize) {
        return status;
    }

    const std::string& operand = parsed->operands.front();
    // The folder is kept in two forms: as the user typed it for the listing, and resolved against
    // the context's folder for the writing. Without --to, or with an empty one, the request gets
    // "." resolved and the listing shows bare file names.
    const std::string shownDirectory = parsed->value("to", "");
    ExtractRequest request;
    request.imagePath = resolvePath(context, operand);
    request.emulatorSize = *emulatorSize;
    request.folder = resolvePath(context, shownDirectory.empty() ? "." : shownDirectory);
    const ExtractResult result = extractImage(request);

    const std::string prefix = "tolvik-cli extract: ";
    // The first three stops have written no game file, so they return without a listing, which
    // leaves out empty even with --json. File goes on like None, because files written before the
    // failure still have to be listed. An ExtractStop value added without a case here would also
    // go on to the listing.
    switch (result.stop) {
        case ExtractStop::Image:
            context.err << prefix << operand << ": " << result.problem << "; nothing extracted.\n";
            return kExitFailure;
        case ExtractStop::Folder:
            context.err << prefix << "can't make the folder " << result.failedPath << ": " << result.cause
                        << "; nothing extracted.\n";
            return kExitFailure;
        case ExtractStop::Database:
            context.err << prefix << result.problem << "; nothing done, so that none of its games is lost.\n";
            return kExitFailure;
        case ExtractStop::None:
        case ExtractStop::File:
            break;
    }

    // Built in the order of result.files with one entry for each, so an index into one is valid
    // for the other; the sameGameAs lookup below depends on that.
    std::vector<ShownFile> shown;
    for (const ExtractedFile& file : result.files) {
        shown.push_back(
            {shownDirectory.empty() ? file.fileName : joinPath(shownDirectory, file.fileName), &file});
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ExtractedFile& file = *shown[i].file;
        const std::string which = "game " + std::to_string(i + 1) + " (\"" + shownText(file.name) + "\")";
        // This test and the two after it are independent, so one file can get up to three
        // messages. Games are counted from 1 in them: files[0] is "game 1".
        if (!file.readsBack) {
            context.err << prefix << "warning: " << shown[i].path << " (" << which
                        << ") will be read with another copier header than the image had; building from it "
                           "will not give the same image.\n";
        }
        if (file.patched) {
            context.err << prefix << "note: " << which
                        << " was patched or its CRC differs; it is written as the image holds it, under CRC "
                        << hexCrc(file.crc) << " instead of " << hexCrc(file.headerCrc) << ".\n";
        }
        // Holds the index of the other file of the same game. The test asks whether there is an
        // index at all, so index 0, the first file, counts as well.
        if (file.sameGameAs) {
            context.err << prefix << "note: " << shown[*file.sameGameAs].path << " and " << shown[i].path
                        << " are the same game with other settings; the database keeps those of "
                        << shown[i].path << ".\n";
        }
    }
    // The folder's own records that the image's took the place of, so that nothing goes unsaid.
    for (const ReplacedRecord& record : result.replaced) {
        context.err << prefix << "note: " << result.databasePath << ": the record " << hexCrc(record.crc)
                    << " \"" << shownText(record.oldName) << "\""
                    << (record.droppedPatch.empty() ? "" : " with the patch " + record.droppedPatch)
                    << " is replaced by the image's \"" << shownText(record.newName) << "\""
                    << (record.droppedPatch.empty() ? "" : "; its patch text is dropped") << ".\n";
    }
    // Comes after the notes, and the listing still follows: files already written are printed even
    // when a later one or the database failed.
    reportFailures(context, result);

    if (parsed->has("json")) {
        printJson(context.out, shown);
    } else {
        for (const ShownFile& file : shown) {
            context.out << file.path << "\n";
        }
    }
    // Success needs both halves: every game written, and the database either saved or never tried.
    // If all files are written but the database is locked, the command still ends with
    // kExitFailure.
    const bool saved = !result.databaseTried || result.database.outcome == DatabaseSave::Saved;
    return result.stop == ExtractStop::None && saved ? kExitOk : kExitFailure;
}

}  // namespace tolvik::cli

/*
 * Groundwork the commands share: usage and help output, the progress line, paths, ROM operands
 * with their patches, the database load and the emulator size. A helper that fails either prints
 * the error itself or fills in a problem text for usageError, so the command only has to return a
 * status. Operands and patches are resolved against the context's working directory, but keep the
 * typed text for messages.
 */
#include "cli/command_support.h"

#include <charconv>

#include "catalogue/rom_identification.h"
#include "cli/terminal_text.h"
#include "image/emulator_image.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace tolvik::cli {

int usageError(CliContext& context, const CommandUsage& usage, std::string_view problem) {
    context.err << "tolvik-cli " << usage.name << ": " << problem << "\n"
                << "Usage: " << usage.synopsis << "\n"
                << "Run \"tolvik-cli " << usage.name << " --help\" for more.\n";
    return kExitUsage;
}

int printHelp(CliContext& context, const CommandUsage& usage) {
    context.out << "Usage: " << usage.synopsis << "\n\n" << usage.details;
    return kExitOk;
}

namespace {

// The fallback serves a context that did not come through runCli.
std::ostream& progressStream(CliContext& context) {
    return context.progressOut ? *context.progressOut : context.err;
}

}  // namespace

void showProgress(CliContext& context, std::string_view text) {
    if (context.progress) {
        // The carriage return goes back to the start of the line, and the erase sequence removes
        // what a longer earlier text left behind. The text is escaped here because progressOut
        // bypasses the wrapper, and flushed because no newline follows.
        progressStream(context) << "\r" << escapeControls(text) << "\x1b[K" << std::flush;
    }
}

void clearProgress(CliContext& context) {
    if (context.progress) {
        progressStream(context) << "\r\x1b[K" << std::flush;
    }
}

std::string resolvePath(const CliContext& context, const std::string& path) {
    return resolveAgainst(context.workingDirectory, path);
}

// Gives one item per operand, in order. romItemsWithPatches finds items by operand position, so
// none may be dropped or merged here.
std::vector<AddItem> romItems(const CliContext& context, const std::vector<std::string>& operands) {
    std::vector<AddItem> items;
    items.reserve(operands.size());
    for (const std::string& operand : operands) {
        const std::string path = resolvePath(context, operand);
        // For the path "/roms/a.sfc" this is 5, giving "/roms" and "a.sfc"; for "/a.sfc" it is 0,
        // giving "/" and "a.sfc".
        const std::size_t separator = lastSeparator(path);
        // An operand without a folder is in "."; one in the root keeps the root's separator.
        AddItem item =
            separator == std::string::npos
                ? AddItem::chosen(std::make_shared<const std::string>("."), path)
                : AddItem::chosen(
                      std::make_shared<const std::string>(path.substr(0, separator == 0 ? 1 : separator)),
                      path.substr(separator + 1));
        item.shownAs = operand;
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<std::vector<AddItem>> romItemsWithPatches(const CliContext& context,
                                                        const ParsedArguments& parsed, std::string& problem) {
    std::vector<AddItem> items = romItems(context, parsed.operands);
    for (const PlacedValue& value : parsed.placed) {
        if (value.name != kPatchOption.name) {
            continue;
        }
        if (value.operandsBefore == 0) {
            problem =
                "--patch " + value.value + " comes before any ROM; it goes right after the ROM it patches";
            return std::nullopt;
        }
        // The count is at least 1 here and at most the number of operands, so the index is in
        // range. For "a.sfc b.sfc --patch p" it is 2, which picks b.sfc.
        AddItem& item = items[value.operandsBefore - 1];
        if (!item.patch.empty()) {
            problem = "two patches for " + item.shownAs + "; a ROM takes one";
            return std::nullopt;
        }
        item.patch = resolvePath(context, value.value);
        item.patchShownAs = value.value;
    }
    return items;
}

bool isDirectory(const std::string& path) {
    const auto info = queryFile(path);
    return info && info->kind == FileKind::Folder;
}

// runBuild describes the last file error right after a false result, so no other file access
// should come between the two.
bool opensForReading(const std::string& path) {
    return bool(openRegularFile(path));
}

bool loadDatabaseForCommand(GameDatabase& database, const std::string& path, CliContext& context,
                            std::string_view command, DatabaseUse use) {
    const DatabaseLoad load = loadDatabase(database, path);
    // The same test holds for commands that only read the database; use changes nothing but the
    // wording of the refusal.
    if (!maySaveOver(load)) {
        const bool saves = use == DatabaseUse::SavedTo;
        context.err << "tolvik-cli " << command << ": " << describeDatabaseLoad(load, path)
                    << (saves ? "; nothing done, so that none of its games is lost.\n"
                              : "; nothing shown, as its games could not be looked up.\n");
        return false;
    }
    return true;
}

namespace {

std::optional<uint64_t> parseSize(const std::string& text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first character that is no digit, so "512k" fails the end test. A sign
    // or a leading space fails at once, and a number beyond 64 bits is reported as out of range.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Takes the first that applies: the number given, the named file's rounded size, or the built-in
// image's size. status is written only when the result is empty, so the caller should read it only
// then.
std::optional<uint64_t> emulatorSizeOption(const ParsedArguments& parsed, CliContext& context,
                                           const CommandUsage& usage, int& status) {
    if (parsed.has("emulator-size") && parsed.has("emulator")) {
        status = usageError(context, usage, "give --emulator-size or --emulator, not both");
        return std::nullopt;
    }
    if (parsed.has("emulator-size")) {
        const std::string text = parsed.value("emulator-size", "");
        const auto size = parseSize(text);
        if (!size) {
            status =
                usageError(context, usage, "--emulator-size needs a number of bytes, not \"" + text + "\"");
        }
        return size;
    }
    if (parsed.has("emulator")) {
        const std::string path = resolvePath(context, parsed.value("emulator", ""));
        // Its size is all that is needed, but a FIFO or a device has none to go by.
        const InputFile file = openRegularFile(path);
        if (!file) {
            context.err << "tolvik-cli " << usage.name << ": can't open the emulator image " << path << "\n";
            status = kExitFailure;
            return std::nullopt;
        }
        return static_cast<uint64_t>(roundedFileSize(file));
    }
    return builtinEmulatorImage().size();
}

}  // namespace tolvik::cli

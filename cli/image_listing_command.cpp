// tolvik-cli inspect: walks a compilation image as the handheld does and shows what it finds.

#include <vector>

#include "cli/command_support.h"
#include "cli/json_text.h"
#include "image/image_walker.h"
#include "platform/utf8_text.h"

namespace tolvik::cli {
namespace {

// The size limit in the text is 32 MiB (32 * 1024 * 1024 = 33554432) written out by hand, so a
// change of the limit has to be made here as well.
const CommandUsage kInspectUsage{
    "inspect", "tolvik-cli inspect [--emulator-size N | --emulator PATH] [--json] IMAGE",
    "Walks a compilation image as the handheld does: the game count after the emulator image, then\n"
    "each game header and its body.\n"
    "\n"
    "  --emulator-size N  the emulator image's length in bytes (default: the built-in one's)\n"
    "  --emulator PATH    take the length from this file, rounded up to a multiple of 4\n"
    "  --json             print one JSON object\n"
    "\n"
    "A malformed image, or a file larger than the cartridge slot's 33554432 bytes (refused unread),\n"
    "is reported on stderr with exit status 1.\n"};

// The CRC is a string of 8 hexadecimal digits, while flags and evenMoreSettings are passed as
// numbers and come out in decimal: flags that printText shows as 0x0000001F are 31 here.
std::string gameJson(const WalkedGame& game) {
    return JsonObject()
        .add("offset", game.offset)
        .add("name", shownText(game.name))
        .add("romSize", game.romSize)
        .add("crc", hexCrc(game.crc))
        .add("flags", game.flags)
        .add("evenMoreSettings", game.evenMoreSettings)
        .add("autoscrollAddress", game.autoscrollAddress)
        .add("autoscrollAddress2", game.autoscrollAddress2)
        .add("autoscrollScale", game.autoscrollScale)
        .add("autoscrollOffset", game.autoscrollOffset)
        .add("bodyCrcMatches", game.bodyCrcMatches)
        .str();
}

// The array of games is finished first and goes in through addRaw, since add() would quote it as a
// string. Each game starts a line of its own, and an empty list stays "[]" on one line.
void printJson(std::ostream& out, const ImageWalk& walk) {
    std::string games = "[";
    for (std::size_t i = 0; i < walk.games.size(); ++i) {
        games += (i ? ",\n  " : "\n  ") + gameJson(walk.games[i]);
    }
    games += walk.games.empty() ? "]" : "\n]";
    out << JsonObject()
               .add("emulatorSize", walk.emulatorSize)
               .add("placeholderEmulator", walk.placeholderEmulator)
               .add("count", walk.count)
               .add("size", walk.size)
               .addRaw("games", games)
               .str()
        << "\n";
}

// The digit count is a minimum: hex(0x1234, 6) gives "0x001234", and a value that needs more
// digits gets them. A 32-bit value at 8 digits takes 11 bytes with the prefix and the final zero;
// a width above 13 would be cut off by the buffer.
std::string hex(uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, static_cast<unsigned>(value));
    return buffer;
}

// The path is printed as the user typed it, not as it was resolved.
void printText(std::ostream& out, const std::string& path, const ImageWalk& walk) {
    out << path << ": " << walk.size << " bytes, emulator image " << walk.emulatorSize << " bytes, "
        << walk.count << (walk.count == 1 ? " game" : " games") << "\n";
    // A remark only: the walk has succeeded, and the exit status stays kExitOk.
    if (walk.placeholderEmulator) {
        out << "  The emulator image is the built-in placeholder, not an emulator: the handheld cannot run "
               "this image.\n";
    }
    for (std::size_t i = 0; i < walk.games.size(); ++i) {
        const WalkedGame& game = walk.games[i];
        // The scale is printed as a fraction of 256, so a value of 384 reads "384/256", which is
        // one and a half. A body CRC that differs is reported here but is no error, because a
        // patched game differs from its header too.
        out << "  " << i + 1 << ". \"" << shownText(game.name) << "\" at offset " << game.offset << "\n"
            << "     romSize " << game.romSize << ", crc " << hexCrc(game.crc) << ", flags "
            << hex(game.flags, 8) << ", evenMoreSettings " << hex(game.evenMoreSettings, 8) << "\n"
            << "     autoscroll " << hex(game.autoscrollAddress, 6) << " / "
            << hex(game.autoscrollAddress2, 6) << ", scale " << game.autoscrollScale << "/256, offset "
            << game.autoscrollOffset << "\n"
            << "     body CRC "
            << (game.bodyCrcMatches ? "matches the header" : "differs (patched or damaged)") << "\n";
    }
}

}  // namespace

// Takes the same path through its arguments as runExtract, but ends in one read of the image and a
// report of it; nothing is written to disk.
int runInspect(const std::vector<std::string>& args, CliContext& context) {
    std::string problem;
    auto parsed =
        parseArguments(args, {{"emulator-size", true}, {"emulator", true}, {"json", false}}, problem);
    if (!parsed) {
        return usageError(context, kInspectUsage, problem);
    }
    if (parsed->help) {
        return printHelp(context, kInspectUsage);
    }
    if (parsed->operands.size() != 1) {
        return usageError(context, kInspectUsage,
                          parsed->operands.empty() ? "no image given" : "give one image");
    }
    int status = kExitOk;
    // A wrong option or an unreadable emulator file has been reported by the time this gives no
    // value, and status then holds the exit code.
    const std::optional<uint64_t> emulatorSize = emulatorSizeOption(*parsed, context, kInspectUsage, status);
    if (!emulatorSize) {
        return status;
    }

    const std::string& operand = parsed->operands.front();
    const std::string path = resolvePath(context, operand);
    // Asked before the walk, so that a folder gets a message of its own instead of whatever the
    // walk would say of it.
    if (isDirectory(path)) {
        context.err << "tolvik-cli inspect: " << operand << " is a folder, not an image\n";
        return kExitFailure;
    }
    const ImageWalk walk = walkImageFile(path, *emulatorSize);
    // Tested before anything is printed, so a malformed image leaves stdout empty in both forms;
    // games found before the fault are not shown.
    if (!walk.ok) {
        context.err << "tolvik-cli inspect: " << operand << ": " << walk.error << "\n";
        return kExitFailure;
    }
    if (parsed->has("json")) {
        printJson(context.out, walk);
    } else {
        printText(context.out, operand, walk);
    }
    return kExitOk;
}

}  // namespace tolvik::cli

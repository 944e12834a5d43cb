// Extract on fuzzed images into a folder that already holds fuzzed files and a fuzzed database:
// every game comes out under a name valid everywhere and unique as the file systems that ignore
// case see it, no file that was there is touched, each file holds its game's body, and the
// database holds each game's record as the image gives it, the folder's other records kept.

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/crc32.h"
#include "catalogue/game_database.h"
#include "catalogue/rom_identification.h"
#include "fuzz_check.h"
#include "platform/case_folding.h"
#include "session/extract.h"

namespace {

namespace fs = std::filesystem;
using tolvik::fuzz::fail;
using tolvik::fuzz::printable;

void put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>(value >> (8 * i));
    }
}

std::string readAll(const fs::path& path) {
    std::string bytes;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            bytes.append(buffer, got);
        }
        std::fclose(in);
    }
    return bytes;
}

void writeAll(const fs::path& path, const std::string& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

struct Game {
    std::string name;  // the header's 32 bytes up to the first NUL
    std::string body;
    uint32_t flags = 0;
};

// What a name holds that no file name made for the user's platforms may.
bool unsafe(const std::string& name) {
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
            return true;
        }
    }
    const std::string stem = name.substr(0, name.size() - 4);
    return !name.ends_with(".smc") || stem.empty() || stem.front() == '.' || stem.back() == '.' ||
           stem.back() == ' ';
}

// On tmpfs where there is one: the database's save flushes it to the device, which a disk makes
// the most of each run's time.
fs::path workFolder() {
    static const fs::path root = [] {
        std::error_code error;
        const fs::path base = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
                                  ? "/dev/shm"
                                  : fs::temp_directory_path();
        return base / ("tolvik-fuzz-extract-" + std::to_string(::getpid()));
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const fs::path folder = workFolder() / "out";
    std::error_code ignored;
    fs::remove_all(workFolder(), ignored);
    fs::create_directories(folder);

    // The user's own files, under names the fuzzer picks (each a name a folder can hold).
    std::map<std::string, std::string> own;
    for (int i = input.ConsumeIntegralInRange(0, 4); i > 0; --i) {
        const std::string name = input.ConsumeRandomLengthString(24);
        if (name.empty() || name == "." || name == ".." || name == tolvik::kDatabaseFileName ||
            name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
            continue;
        }
        own[name] = "the user's " + name;
        writeAll(folder / name, own[name]);
    }
    const bool hadDatabase = input.ConsumeBool();
    std::string databaseBefore;
    if (hadDatabase) {
        databaseBefore = input.ConsumeRandomLengthString(200);
        writeAll(folder / tolvik::kDatabaseFileName, databaseBefore);
    }

    std::vector<Game> games(input.ConsumeIntegralInRange(0, 10));
    std::string image;
    put32(image, static_cast<uint32_t>(games.size()));
    for (Game& game : games) {
        std::string field = input.ConsumeBytesAsString(32);
        field.resize(32, '\0');
        game.name = field.substr(0, field.find('\0'));
        game.body = input.ConsumeBytesAsString(4 * input.ConsumeIntegralInRange(0, 160));
        game.body.resize((game.body.size() + 3) / 4 * 4, '\0');
        game.flags = input.ConsumeIntegral<uint32_t>();
        const uint32_t crc = input.ConsumeBool() ? tolvik::crc32Update(0, game.body.data(), game.body.size())
                                                 : input.ConsumeIntegral<uint32_t>();
        image += field;
        for (const uint32_t value :
             {static_cast<uint32_t>(game.body.size()), crc, game.flags, 0u, 0u, 0u, 256u, 0u}) {
            put32(image, value);
        }
        image += game.body;
    }
    if (input.ConsumeBool()) {
        image += input.ConsumeRemainingBytesAsString();  // mostly a malformed image
    }
    const fs::path imagePath = workFolder() / "image.gba";
    writeAll(imagePath, image);

    tolvik::GameDatabase loaded;
    const tolvik::DatabaseLoad load = loadDatabase(loaded, (folder / tolvik::kDatabaseFileName).string());
    const tolvik::ExtractResult result = tolvik::extractImage({imagePath.string(), 0, folder.string()});

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    for (const auto& [name, bytes] : own) {
        FUZZ_CHECK(readAll(folder / name) == bytes, "the user's file " + printable(name) + " was changed");
    }
    const bool stopped =
        result.stop == tolvik::ExtractStop::Image || result.stop == tolvik::ExtractStop::Database;
    if (stopped) {
        FUZZ_CHECK(result.stop != tolvik::ExtractStop::Database || !tolvik::maySaveOver(load),
                   "a readable database stopped extract");
        FUZZ_CHECK(names.size() == own.size() + (hadDatabase ? 1 : 0), "a stopped extract wrote a file");
        FUZZ_CHECK(!hadDatabase || readAll(folder / tolvik::kDatabaseFileName) == databaseBefore,
                   "a stopped extract changed the database");
        return 0;
    }
    FUZZ_CHECK(
        result.stop == tolvik::ExtractStop::None && result.database.outcome == tolvik::DatabaseSave::Saved,
        "extract into a writable folder failed: " + result.cause + result.database.message);
    FUZZ_CHECK(result.files.size() == games.size(), "not every game was written");
    FUZZ_CHECK(names.size() == own.size() + games.size() + 1, "files were replaced or left over");

    // The user's own names may fold alike among themselves (this is Linux); no game's may fold
    // like any other name in the folder.
    std::set<std::string> folded;
    for (const auto& [name, bytes] : own) {
        folded.insert(tolvik::foldCase(name));
    }
    folded.insert(tolvik::foldCase(tolvik::kDatabaseFileName));
    for (const tolvik::ExtractedFile& file : result.files) {
        FUZZ_CHECK(folded.insert(tolvik::foldCase(file.fileName)).second,
                   "a game's name folds like another's: " + printable(file.fileName));
    }
    tolvik::GameDatabase saved;
    FUZZ_CHECK(
        loadDatabase(saved, (folder / tolvik::kDatabaseFileName).string()) == tolvik::DatabaseLoad::Loaded,
        "the database written does not read back");
    std::map<uint32_t, std::size_t> lastOf;
    for (std::size_t i = 0; i < games.size(); ++i) {
        const tolvik::ExtractedFile& file = result.files[i];
        FUZZ_CHECK(!own.count(file.fileName) && !unsafe(file.fileName),
                   "file name " + printable(file.fileName) + " for " + printable(games[i].name));
        // The body, without fill bytes the CRC leaves out, behind a blank copier header or none.
        const std::string written = readAll(folder / file.fileName);
        const std::size_t header = written.size() > games[i].body.size() ? tolvik::kCopierHeaderSize : 0;
        FUZZ_CHECK(written.size() <= games[i].body.size() + header &&
                       games[i].body.starts_with(written.substr(header)) &&
                       written.substr(0, header) == std::string(header, '\0'),
                   "file " + printable(file.fileName) + " does not hold its body");
        FUZZ_CHECK(file.crc == tolvik::crc32Update(0, written.data() + header, written.size() - header),
                   "the CRC named is not the file's body's");
        lastOf[file.crc] = i;
    }
    for (const auto& [crc, i] : lastOf) {
        const tolvik::GameRecord* record = saved.find(crc);
        FUZZ_CHECK(record || crc == 0, "a game's record is missing");
        if (record) {
            FUZZ_CHECK(record->flags == games[i].flags, "a record's flags differ from the image's");
            const std::string_view name = record->nameView();
            FUZZ_CHECK(name.find_first_of("|\r\n") == std::string_view::npos,
                       "a record's name would split its line");
        }
    }
    for (const tolvik::GameRecord& record : loaded.records()) {
        FUZZ_CHECK(lastOf.count(record.crc) || saved.find(record.crc), "a record of the folder was lost");
    }
    for (const tolvik::ReplacedRecord& replaced : result.replaced) {
        FUZZ_CHECK(loaded.find(replaced.crc) && lastOf.count(replaced.crc),
                   "a record named as replaced was not the folder's");
    }
    return 0;
}

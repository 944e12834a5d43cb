// The catalogue's hot paths beside their peers: our CRC-32 beside zlib's on the same bytes, the
// body CRC of a ROM in the page cache, a database of a million lines loaded and saved, with the
// load's peak memory beside the file's size, and the merged save a build makes (load, one game
// stored, the save under the lock) beside a plain C pass that reads, parses, formats and flushes
// the same file, at 100,000 and 1,000,000 lines, with both passes' peak memory.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include "catalogue/crc32.h"
#include "catalogue/game_database.h"
#include "catalogue/rom_identification.h"

namespace {

constexpr std::size_t kFourMiB = 4 * 1024 * 1024;
constexpr std::size_t kThirtyTwoMiB = 32 * 1024 * 1024;

// 32 MiB of random bytes; the 4 MiB runs use the front of it.
const std::vector<unsigned char>& randomBytes() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(kThirtyTwoMiB);
        std::mt19937 random(1);
        for (auto& byte : b) {
            byte = static_cast<unsigned char>(random());
        }
        return b;
    }();
    return bytes;
}

// A folder of its own for the files a benchmark reads and writes.
const std::filesystem::path& benchFolder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("tolvik-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// The CRC of 4 MiB and of 32 MiB in memory: crc32Update (whichever engine the build chose, named
// in the label), the portable engine, and zlib's crc32 as the anchor.
template <uint32_t (*crc)(uint32_t, const void*, std::size_t)>
void crcBench(benchmark::State& state) {
    const auto& bytes = randomBytes();
    const auto length = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc(0, bytes.data(), length));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
}

uint32_t zlibCrc(uint32_t crc, const void* data, std::size_t length) {
    return static_cast<uint32_t>(::crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(length)));
}

void BM_Crc32Ours(benchmark::State& state) {
    crcBench<tolvik::crc32Update>(state);
    state.SetLabel(std::string(tolvik::crc32Engine()));
}
BENCHMARK(BM_Crc32Ours)->Arg(kFourMiB)->Arg(kThirtyTwoMiB);

void BM_Crc32Portable(benchmark::State& state) {
    crcBench<tolvik::crc32UpdatePortable>(state);
}
BENCHMARK(BM_Crc32Portable)->Arg(kFourMiB)->Arg(kThirtyTwoMiB);

void BM_Crc32Zlib(benchmark::State& state) {
    crcBench<zlibCrc>(state);
}
BENCHMARK(BM_Crc32Zlib)->Arg(kFourMiB)->Arg(kThirtyTwoMiB);

void BM_BodyCrcOfCachedFile(benchmark::State& state) {
    const auto path = (benchFolder() / "rom.smc").string();
    {
        const auto& bytes = randomBytes();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(kFourMiB));
    }
    const tolvik::InputFile file = tolvik::InputFile::open(path);
    if (!file) {
        state.SkipWithError("cannot open the ROM file");
        return;
    }
    tolvik::bodyCrc(file, 0);  // into the page cache
    for (auto _ : state) {
        benchmark::DoNotOptimize(tolvik::bodyCrc(file, 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFourMiB));
}
BENCHMARK(BM_BodyCrcOfCachedFile);

constexpr uint32_t kDatabaseLines = 1000000;

// `lines` lines as the builder writes them, one in eight with a patch text.
const std::string& databaseText(uint32_t lines = kDatabaseLines) {
    static std::map<uint32_t, std::string> texts;
    std::string& text = texts[lines];
    if (text.empty()) {
        tolvik::GameDatabase database;
        std::mt19937 random(2);
        for (uint32_t i = 1; i <= lines; ++i) {
            tolvik::GameRecord record;
            record.crc = static_cast<uint32_t>(random()) | 1;
            record.setName("Game number " + std::to_string(random() % 1000000) + " of the bench");
            record.flags = random() & 0x00FF001F;
            record.autoscrollAddress = random() & 0xFFFFFF;
            record.autoscrollScale = 100;
            record.autoscrollOffset = -static_cast<int32_t>(random() % 64);
            if (i % 8 == 0) {
                record.patchText = std::make_shared<std::string>("|1A0=EAEA,3C=00\n");
            }
            tolvik::storeGameRecord(database, record);
        }
        text = tolvik::formatDatabase(database);
    }
    return text;
}

// The file of `lines` lines, written afresh; each size has a folder of its own.
std::string databasePath(uint32_t lines = kDatabaseLines) {
    const auto folder = benchFolder() / std::to_string(lines);
    std::filesystem::create_directories(folder);
    const auto path = (folder / tolvik::kDatabaseFileName).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << databaseText(lines);
    return path;
}

void BM_LoadDatabase(benchmark::State& state) {
    const std::string path = databasePath();
    std::size_t records = 0;
    for (auto _ : state) {
        auto database = std::make_unique<tolvik::GameDatabase>();
        tolvik::loadDatabase(*database, path);
        records = database->size();
        benchmark::DoNotOptimize(records);
        // Freeing the records is not part of the load.
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(databaseText().size()));
}
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);

// Our line reader alone, to set beside the sscanf peer below.
void BM_ParseDatabaseLines(benchmark::State& state) {
    const std::string_view text = databaseText();
    for (auto _ : state) {
        std::size_t records = 0;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            std::string_view line = text.substr(start, end - start - 1);  // without the CR LF
            start = end + 1;
            if (tolvik::parseDatabaseLine(line)) {
                ++records;
            }
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseDatabaseLines)->Unit(benchmark::kMillisecond);

// The peer: the same lines through sscanf, one line at a time, fields only.
void BM_ScanDatabaseLinesWithSscanf(benchmark::State& state) {
    const std::string& text = databaseText();
    for (auto _ : state) {
        std::size_t records = 0;
        std::size_t start = 0;
        std::string line;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            line.assign(text, start, end - start);
            start = end + 1;
            unsigned crc, flags, even, address, address2, scale, offset;
            char name[32];
            if (std::sscanf(line.c_str(), "%x|%31[^|]|%x|%x|%x|%x|%x|%x", &crc, name, &flags, &even, &address,
                            &address2, &scale, &offset) >= 1) {
                ++records;
            }
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScanDatabaseLinesWithSscanf)->Unit(benchmark::kMillisecond);

// The save of the loaded records (changes 0), and after adding 20 new games and renaming 20
// known ones, as builds do (changes 20).
void BM_SaveDatabase(benchmark::State& state) {
    tolvik::GameDatabase database;
    tolvik::parseDatabase(database, databaseText());
    std::mt19937 random(3);
    const std::vector<tolvik::GameRecord> known = database.records();
    for (int64_t i = 0; i < state.range(0); ++i) {
        tolvik::GameRecord added;
        added.crc = static_cast<uint32_t>(random()) | 1;
        added.setName("A new game " + std::to_string(i));
        tolvik::storeGameRecord(database, added);
        tolvik::GameRecord renamed = known[static_cast<std::size_t>(i + 1) * 1000];
        renamed.setName("Renamed " + std::to_string(i));
        tolvik::storeGameRecord(database, renamed);
    }
    const auto path = (benchFolder() / "saved.dat").string();
    for (auto _ : state) {
        if (!tolvik::saveDatabase(database, path)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["records"] = static_cast<double>(database.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(databaseText().size()));
}
BENCHMARK(BM_SaveDatabase)->ArgName("changes")->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);

// ----- the merged save beside a plain C pass

// What a build does with its database: the file loaded, its snapshot taken, the one game of the
// build stored as a new record, and the merged save under the lock (flushed to the device).
bool mergedSave(const std::string& path) {
    tolvik::GameDatabase database;
    if (tolvik::loadDatabase(database, path) != tolvik::DatabaseLoad::Loaded) {
        return false;
    }
    const tolvik::DatabaseSnapshot asLoaded = tolvik::snapshotOf(database);
    tolvik::GameRecord built;
    built.crc = 0x00C0FFEE;
    built.setName("The game just built");
    tolvik::storeGameRecord(database, built);
    return tolvik::saveDatabaseMerged(database, asLoaded, path).outcome == tolvik::DatabaseSave::Saved;
}

// The peer, as a small C program would do it: fgets line by line into an array of records
// (strtoul for the numbers, the patch text copied), then fprintf of every record into a new file
// beside it, fflush, fsync and a rename over the old one.
struct CRecord {
    unsigned long crc, numbers[6];
    char name[32];
    char* patch;
};

bool cPass(const char* path, const char* temporary) {
    FILE* in = std::fopen(path, "rb");
    if (!in) {
        return false;
    }
    std::size_t count = 0;
    std::size_t room = 1024;
    auto* records = static_cast<CRecord*>(std::malloc(room * sizeof(CRecord)));
    static char line[16384];
    while (std::fgets(line, sizeof line, in)) {
        char* end = line + std::strcspn(line, "\r\n");
        *end = '\0';
        char* p = nullptr;
        const unsigned long crc = std::strtoul(line, &p, 16);
        if (crc == 0) {
            continue;
        }
        if (count == room) {
            room *= 2;
            records = static_cast<CRecord*>(std::realloc(records, room * sizeof(CRecord)));
        }
        CRecord* r = &records[count++];
        std::memset(r, 0, sizeof *r);
        r->crc = crc;
        if (*p == '|') {
            const std::size_t length = std::strcspn(p + 1, "|");
            std::memcpy(r->name, p + 1, length < 31 ? length : 31);
            p += 1 + length;
            for (int i = 0; i < 6 && *p == '|'; ++i) {
                char* after = nullptr;
                r->numbers[i] = std::strtoul(p + 1, &after, 16);
                if (after == p + 1) {
                    break;
                }
                p = after;
            }
        }
        const char* bar = std::strrchr(line, '|');
        if (bar && std::strchr(bar, '=')) {
            r->patch = ::strdup(bar);
        }
    }
    std::fclose(in);
    FILE* out = std::fopen(temporary, "wb");
    bool ok = out != nullptr;
    for (std::size_t i = 0; ok && i < count; ++i) {
        const CRecord* r = &records[i];
        ok = std::fprintf(out, "%08lX|%s|%lX|%lX|%lX|%lX|%lX|%lX%s\r\n", r->crc, r->name, r->numbers[0],
                          r->numbers[1], r->numbers[2], r->numbers[3], r->numbers[4], r->numbers[5],
                          r->patch ? r->patch : "") > 0;
    }
    ok = out && std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0 && ok;
    ok = out && std::fclose(out) == 0 && ok;
    ok = ok && std::rename(temporary, path) == 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::free(records[i].patch);
    }
    std::free(records);
    return ok;
}

double secondsOf(const std::function<bool()>& pass, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = pass() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs both passes on a fresh copy of the file, so the two meet the same machine;
// the time reported is the merged save's, and `vs_C` its ratio to the C pass in the same run.
// The run at 1,000,000 lines also makes a merged save of 100,000 lines in each iteration, for
// `vs_100k`: how much longer ten times the lines take, measured in the same moments.
void BM_MergedSave(benchmark::State& state) {
    const auto lines = static_cast<uint32_t>(state.range(0));
    const std::string path = databasePath(lines);
    const std::string temporary = path + ".c-pass";
    const bool scaling = lines == 1000000;
    const std::string smallPath = scaling ? databasePath(100000) : std::string();
    double ours = 0;
    double theirs = 0;
    double small = 0;
    bool ok = true;
    for (auto _ : state) {
        databasePath(lines);
        const double seconds = secondsOf([&] { return mergedSave(path); }, ok);
        state.SetIterationTime(seconds);
        ours += seconds;
        databasePath(lines);
        theirs += secondsOf([&] { return cPass(path.c_str(), temporary.c_str()); }, ok);
        if (scaling) {
            databasePath(100000);
            small += secondsOf([&] { return mergedSave(smallPath); }, ok);
        }
    }
    if (!ok) {
        state.SkipWithError("a pass failed");
        return;
    }
    state.counters["C_ms"] = theirs / static_cast<double>(state.iterations()) * 1e3;
    state.counters["vs_C"] = ours / theirs;
    if (scaling) {
        state.counters["vs_100k"] = ours / small;
    }
    state.counters["file_MB"] = static_cast<double>(databaseText(lines).size()) / 1e6;
}
BENCHMARK(BM_MergedSave)
    ->ArgName("lines")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// ----- peak memory, in a child process each

// The peak resident size of this process so far, in kilobytes.
long peakKilobytes() {
    struct rusage usage {};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : -1;
}

struct Peak {
    long before = -1;  // at the child's start
    long after = -1;
};

// Runs this program again with `args`; true when it exits with 0.
bool runSelf(std::vector<std::string> args) {
    std::vector<char*> argv = {const_cast<char*>("/proc/self/exe")};
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// On Linux a process's ru_maxrss keeps the high-water mark of the address space it was started
// from across the exec, which here is this large benchmark process. So the child that measures
// is started by a small one in between (kFresh), whose own address space is that of a new program.
constexpr const char* kFresh = "--fresh";

// This program run again with `mode` on the file: its peak resident size at the start and after.
Peak peakOfChild(const char* mode, const std::string& path) {
    const std::string report = (benchFolder() / "peak.txt").string();
    Peak peak;
    if (runSelf({kFresh, mode, path, report})) {
        std::ifstream(report) >> peak.before >> peak.after;
    }
    return peak;
}

constexpr const char* kLoadOnly = "--load-database-only";
constexpr const char* kLoadAndSnapshot = "--load-database-and-snapshot";
constexpr const char* kMergedSave = "--merged-save";
constexpr const char* kCPass = "--c-pass";

// The child's work for each mode.
bool runChild(std::string_view mode, const std::string& path) {
    if (mode == kMergedSave) {
        return mergedSave(path);
    }
    if (mode == kCPass) {
        return cPass(path.c_str(), (path + ".c-pass").c_str());
    }
    tolvik::GameDatabase database;
    const bool loaded = tolvik::loadDatabase(database, path) == tolvik::DatabaseLoad::Loaded;
    if (mode == kLoadAndSnapshot) {
        benchmark::DoNotOptimize(tolvik::snapshotOf(database).fileDigest);
    }
    return loaded;
}

// range(0) 1: the load as the window and tolvik-cli build make it, with the snapshot their merged
// save compares with. The peak after the load less the peak before it.
void BM_LoadDatabasePeakMemory(benchmark::State& state) {
    const std::string path = databasePath();
    long peak = 0;
    for (auto _ : state) {
        const Peak child = peakOfChild(state.range(0) != 0 ? kLoadAndSnapshot : kLoadOnly, path);
        peak = child.after - child.before;
        if (child.before < 0 || child.after < 0) {
            state.SkipWithError("the load run failed");
            break;
        }
    }
    const double fileMb = static_cast<double>(databaseText().size()) / 1e6;
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = static_cast<double>(peak) * 1024 / 1e6;
    state.counters["limit_MB"] = 2 * fileMb + 20;
}
BENCHMARK(BM_LoadDatabasePeakMemory)
    ->ArgName("snapshot")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The whole merged save's peak resident size (ru_maxrss) over the file's size, as a process of
// its own (`peak_over_file`, and `growth_over_file` for the part above what the child held at its
// start), beside the C pass's.
void BM_MergedSavePeakMemory(benchmark::State& state) {
    const auto lines = static_cast<uint32_t>(state.range(0));
    const std::string path = databasePath(lines);
    Peak ours;
    Peak theirs;
    for (auto _ : state) {
        databasePath(lines);
        ours = peakOfChild(kMergedSave, path);
        databasePath(lines);
        theirs = peakOfChild(kCPass, path);
        if (ours.after < 0 || theirs.after < 0) {
            state.SkipWithError("a pass failed");
            break;
        }
    }
    const double file = static_cast<double>(databaseText(lines).size());
    const auto mb = [](long kilobytes) { return static_cast<double>(kilobytes) * 1024 / 1e6; };
    state.counters["file_MB"] = file / 1e6;
    state.counters["peak_MB"] = mb(ours.after);
    state.counters["peak_over_file"] = mb(ours.after) * 1e6 / file;
    state.counters["growth_over_file"] = mb(ours.after - ours.before) * 1e6 / file;
    state.counters["C_peak_MB"] = mb(theirs.after);
}
BENCHMARK(BM_MergedSavePeakMemory)
    ->ArgName("lines")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const auto childMode = [&] {
        for (const char* mode : {kLoadOnly, kLoadAndSnapshot, kMergedSave, kCPass}) {
            if (argc == 4 && std::string_view(argv[1]) == mode) {
                return true;
            }
        }
        return false;
    };
    if (argc == 5 && std::string_view(argv[1]) == kFresh) {
        return runSelf({argv[2], argv[3], argv[4]}) ? 0 : 1;
    }
    if (childMode()) {
        const long before = peakKilobytes();
        const bool done = runChild(argv[1], argv[2]);
        std::ofstream(argv[3]) << before << " " << peakKilobytes() << "\n";
        return done ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
    return 0;
}

// The catalogue's hot paths beside their peers: our CRC-32 beside zlib's on the same bytes, the
// body CRC of a ROM in the page cache, and a database of a million lines loaded and saved, with
// the load's peak memory beside the file's size.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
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

// A million lines as the builder writes them, one in eight with a patch text.
const std::string& databaseText() {
    static const std::string text = [] {
        tolvik::GameDatabase database;
        std::mt19937 random(2);
        for (uint32_t i = 1; i <= kDatabaseLines; ++i) {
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
            database.records[record.crc] = record;
        }
        return tolvik::formatDatabase(database);
    }();
    return text;
}

std::string databasePath() {
    const auto path = (benchFolder() / tolvik::kDatabaseFileName).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << databaseText();
    return path;
}

void BM_LoadDatabase(benchmark::State& state) {
    const std::string path = databasePath();
    std::size_t records = 0;
    for (auto _ : state) {
        auto database = std::make_unique<tolvik::GameDatabase>();
        tolvik::loadDatabase(*database, path);
        records = database->records.size();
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

// Our line reader alone, without the map, to set beside the sscanf peer below.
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
    auto changed = database.records.begin();
    for (int64_t i = 0; i < state.range(0); ++i) {
        tolvik::RomEntry entry;
        entry.record.crc = static_cast<uint32_t>(random()) | 1;
        entry.record.setName("A new game " + std::to_string(i));
        tolvik::storeGameRecord(database, entry);
        std::advance(changed, 1000);
        entry.record = changed->second;
        entry.record.setName("Renamed " + std::to_string(i));
        tolvik::storeGameRecord(database, entry);
    }
    const auto path = (benchFolder() / "saved.dat").string();
    for (auto _ : state) {
        if (!tolvik::saveDatabase(database, path)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["records"] = static_cast<double>(database.records.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(databaseText().size()));
}
BENCHMARK(BM_SaveDatabase)->ArgName("changes")->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);

// The peak resident size of this process so far, in kilobytes.
long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Peak memory of a load, beside the file's size: this program run again to load the file and
// nothing else, its peak resident size after the load less its peak before it.
long peakKilobytesOfLoad(const std::string& path, bool withSnapshot) {
    const std::string report = (benchFolder() / "peak.txt").string();
    std::vector<std::string> args = {withSnapshot ? "--load-database-and-snapshot" : "--load-database-only",
                                     path, report};
    std::vector<char*> argv = {const_cast<char*>("/proc/self/exe")};
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    long before = -1;
    long after = -1;
    std::ifstream(report) >> before >> after;
    return before < 0 || after < 0 ? -1 : after - before;
}

// range(0) 1: the load as the window and tolvik-cli build make it, with the snapshot their merged
// save compares with.
void BM_LoadDatabasePeakMemory(benchmark::State& state) {
    const std::string path = databasePath();
    long peak = 0;
    for (auto _ : state) {
        peak = peakKilobytesOfLoad(path, state.range(0) != 0);
        if (peak < 0) {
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

}  // namespace

int main(int argc, char** argv) {
    const bool snapshot = argc == 4 && std::string_view(argv[1]) == "--load-database-and-snapshot";
    if (snapshot || (argc == 4 && std::string_view(argv[1]) == "--load-database-only")) {
        const long before = peakKilobytes();
        tolvik::GameDatabase database;
        const bool loaded = tolvik::loadDatabase(database, argv[2]) == tolvik::DatabaseLoad::Loaded;
        const tolvik::DatabaseSnapshot asLoaded =
            snapshot ? tolvik::snapshotOf(database) : tolvik::DatabaseSnapshot();
        benchmark::DoNotOptimize(asLoaded.lines.size());
        std::ofstream(argv[3]) << before << " " << peakKilobytes() << "\n";
        return loaded ? 0 : 1;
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

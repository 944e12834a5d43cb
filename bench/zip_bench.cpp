// Zip members read as Add reads them (the archive opened from a file in the page cache, its
// directory read, the member inflated and checked against its size and CRC-32) beside libdeflate's
// whole-buffer decoder alone on the same members in memory, and beside the same read through
// zlib's streaming decoder: 64 archives of one 4 MiB ROM each, all three in each iteration, so
// that `vs_libdeflate` and `vs_zlib` are ratios of the same moments. The files go to /dev/shm
// where there is one (TOLVIK_BENCH_DIR picks another folder).

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalogue/archive_file.h"
#include "catalogue/zip_archive.h"
#include "tests/common/zip_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kArchives = 64;
constexpr std::size_t kRomSize = 4u << 20;

fs::path benchRoot() {
    if (const char* chosen = std::getenv("TOLVIK_BENCH_DIR")) {
        return chosen;
    }
    std::error_code error;
    if (fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return fs::temp_directory_path();
}

// About as compressible as cartridge dumps (they deflate to roughly half): runs of one byte and
// stretches of noise, 256 bytes each, in turn.
std::string romLike(uint32_t seed) {
    std::string rom(kRomSize, '\0');
    std::minstd_rand random(seed);
    for (std::size_t at = 0; at < rom.size(); at += 256) {
        const bool noise = (at / 256) % 2 == 0;
        const auto run = static_cast<char>(random());
        for (std::size_t i = at; i < at + 256; ++i) {
            rom[i] = noise ? static_cast<char>(random() >> 8) : run;
        }
    }
    return rom;
}

struct Collection {
    fs::path folder;
    std::vector<std::string> archives;
    std::vector<std::string> members;  // each archive's deflated member, for the decoder alone
    Collection() {
        folder = benchRoot() / ("tolvik-zip-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        for (int i = 0; i < kArchives; ++i) {
            const std::string rom = romLike(static_cast<uint32_t>(i + 1));
            const std::string path = (folder / ("game" + std::to_string(i) + ".zip")).string();
            const std::string archive = tolvik::testkit::ZipBuilder().deflated("game.smc", rom).build();
            std::ofstream(path, std::ios::binary)
                .write(archive.data(), static_cast<std::streamsize>(archive.size()));
            archives.push_back(path);
            members.push_back(tolvik::testkit::ZipBuilder::deflateRaw(rom));
        }
    }
    ~Collection() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const Collection& collection() {
    static const Collection made;
    return made;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each archive opened, its directory read and its member read with `inflater`.
bool readAll(const Collection& c, tolvik::ZipInflater inflater) {
    for (const std::string& path : c.archives) {
        tolvik::ArchiveFile archive;
        if (!archive.open(path)) {
            return false;
        }
        const tolvik::ZipData data = archive.read(archive.listing().members.at(0), inflater);
        if (!data.ok || data.bytes.size() != kRomSize) {
            return false;
        }
        benchmark::DoNotOptimize(data.bytes.data());
    }
    return true;
}

// libdeflate alone: each member decoded from memory into one buffer made beforehand.
bool decodeAll(const Collection& c, std::vector<uint8_t>& out, libdeflate_decompressor* decoder) {
    for (const std::string& member : c.members) {
        std::size_t produced = 0;
        if (libdeflate_deflate_decompress(decoder, member.data(), member.size(), out.data(), out.size(),
                                          &produced) != LIBDEFLATE_SUCCESS ||
            produced != kRomSize) {
            return false;
        }
        benchmark::DoNotOptimize(out.data());
    }
    return true;
}

void BM_ZipMembers64Of4MiB(benchmark::State& state) {
    const Collection& c = collection();
    std::vector<uint8_t> out(kRomSize);
    libdeflate_decompressor* decoder = libdeflate_alloc_decompressor();
    double ours = 0;
    double alone = 0;
    double zlib = 0;
    bool ok = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ok = readAll(c, tolvik::ZipInflater::Fastest) && ok;
        const double taken = seconds(start);
        state.SetIterationTime(taken);
        ours += taken;
        start = std::chrono::steady_clock::now();
        ok = decodeAll(c, out, decoder) && ok;
        alone += seconds(start);
        start = std::chrono::steady_clock::now();
        ok = readAll(c, tolvik::ZipInflater::Zlib) && ok;
        zlib += seconds(start);
    }
    libdeflate_free_decompressor(decoder);
    if (!ok) {
        state.SkipWithError("a member was not read");
        return;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["libdeflate_ms"] = alone / n * 1e3;
    state.counters["zlib_ms"] = zlib / n * 1e3;
    state.counters["vs_libdeflate"] = ours / alone;
    state.counters["vs_zlib"] = ours / zlib;
    state.SetBytesProcessed(state.iterations() * kArchives * static_cast<int64_t>(kRomSize));
}
BENCHMARK(BM_ZipMembers64Of4MiB)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

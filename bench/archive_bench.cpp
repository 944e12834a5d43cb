// Adding zipped ROMs beside adding the same ROMs as plain files, in the same run: 1,000 ROMs of
// 1 MiB each, made into entries as an Add does (without the window), the files in the page cache.
// The zipped form pays for reading the archive's directory and inflating every member; the ratio
// of the two times is what this shows. zlib inflating the same members in memory is the floor.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalogue/game_database.h"
#include "session/add_roms.h"
#include "tests/common/zip_builder.h"

namespace {

constexpr int kRomCount = 1000;
constexpr std::size_t kRomSize = 1024 * 1024;

// About as compressible as real cartridge dumps (they deflate to roughly half): runs of one byte
// and stretches of noise, 256 bytes each, in turn.
std::string romLike(uint32_t seed) {
    std::string rom(kRomSize, '\0');
    std::mt19937 random(seed);
    for (std::size_t at = 0; at < rom.size(); at += 256) {
        const bool noise = (at / 256) % 2 == 0;
        const auto run = static_cast<char>(random());
        for (std::size_t i = at; i < at + 256; ++i) {
            rom[i] = noise ? static_cast<char>(random()) : run;
        }
    }
    return rom;
}

struct Collection {
    std::filesystem::path folder;
    std::vector<std::string> plain;
    std::vector<std::string> zipped;
    std::vector<std::string> members;  // the deflated data of each archive's member, for the floor
    uint64_t zippedBytes = 0;
};

void put(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool collectionMade = false;

const Collection& collection() {
    static const Collection made = [] {
        collectionMade = true;
        Collection c;
        c.folder =
            std::filesystem::temp_directory_path() / ("tolvik-archive-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(c.folder);
        for (int i = 0; i < kRomCount; ++i) {
            const std::string rom = romLike(static_cast<uint32_t>(i));
            const std::string name = "game" + std::to_string(i);
            put(c.folder / (name + ".smc"), rom);
            const std::string archive = tolvik::testkit::ZipBuilder().deflated(name + ".smc", rom).build();
            put(c.folder / (name + ".zip"), archive);
            c.plain.push_back(name + ".smc");
            c.zipped.push_back(name + ".zip");
            c.members.push_back(tolvik::testkit::ZipBuilder::deflateRaw(rom));
            c.zippedBytes += archive.size();
        }
        return c;
    }();
    return made;
}

void addAll(benchmark::State& state, const std::vector<std::string>& names) {
    const Collection& c = collection();
    const auto directory = std::make_shared<const std::string>(c.folder.string());
    for (auto _ : state) {
        tolvik::GameDatabase database;
        std::vector<tolvik::AddItem> items;
        for (const std::string& name : names) {
            items.push_back(tolvik::AddItem::chosen(directory, name));
        }
        const std::size_t rows = tolvik::addRoms(database, items).rows.size();
        if (rows != names.size()) {
            state.SkipWithError("a ROM was not added");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRomCount);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRomCount *
                            static_cast<int64_t>(kRomSize));
}

void BM_Add1000PlainRomsOf1MiB(benchmark::State& state) {
    addAll(state, collection().plain);
}
BENCHMARK(BM_Add1000PlainRomsOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Add1000ZippedRomsOf1MiB(benchmark::State& state) {
    addAll(state, collection().zipped);
    state.counters["archiveMiB"] = static_cast<double>(collection().zippedBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Add1000ZippedRomsOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for the zipped form: zlib inflating the same 1,000 members from memory, nothing else.
void BM_ZlibInflate1000MembersOf1MiB(benchmark::State& state) {
    const Collection& c = collection();
    std::vector<unsigned char> out(kRomSize);
    for (auto _ : state) {
        for (const std::string& member : c.members) {
            z_stream stream{};
            inflateInit2(&stream, -MAX_WBITS);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
            stream.avail_in = static_cast<uInt>(member.size());
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            benchmark::DoNotOptimize(inflate(&stream, Z_FINISH));
            inflateEnd(&stream);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRomCount);
}
BENCHMARK(BM_ZlibInflate1000MembersOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (collectionMade) {
        std::error_code ignored;
        std::filesystem::remove_all(collection().folder, ignored);
    }
    return 0;
}

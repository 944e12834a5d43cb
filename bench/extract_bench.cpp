// Extract of an image of 10,000 tiny games (the session's extractImage, in-process: walk, names,
// copier header decisions, one write per file, the database's merged save) beside a plain C
// writer that writes the same files, the same bytes and the same database text, with fopen,
// fwrite and fclose. Each run writes into a fresh empty folder; making and removing it is not
// timed. The folder is on tmpfs (/dev/shm) where there is one, so the figures are the program's
// work and not the disk's; TOLVIK_BENCH_DIR picks another folder.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/crc32.h"
#include "session/extract.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGames = 10000;
constexpr std::size_t kBodySize = 64;
constexpr uint64_t kEmulatorSize = 8;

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

void put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>(value >> (8 * i));
    }
}

// The image, written once; and what one extract of it writes, for the C writer to write again.
class Fixture {
  public:
    Fixture() : folder_(benchRoot() / ("tolvik-extract-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(folder_);
        std::string image(kEmulatorSize, 'E');
        put32(image, kGames);
        for (int i = 0; i < kGames; ++i) {
            // Each game its own: its number first, then a pattern.
            std::string body;
            put32(body, static_cast<uint32_t>(i));
            for (std::size_t b = body.size(); b < kBodySize; ++b) {
                body += static_cast<char>((i * 31 + static_cast<int>(b) * 7) % 251 + 1);
            }
            char name[32] = {};
            std::snprintf(name, sizeof name, "GAME %05d", i);
            image.append(name, sizeof name);
            put32(image, kBodySize);
            put32(image, tolvik::crc32Update(0, body.data(), body.size()));
            for (int field = 0; field < 6; ++field) {
                put32(image, field == 4 ? 256 : 0);
            }
            image += body;
        }
        imagePath_ = (folder_ / "image.gba").string();
        std::FILE* out = std::fopen(imagePath_.c_str(), "wb");
        std::fwrite(image.data(), 1, image.size(), out);
        std::fclose(out);

        const std::string sample = freshFolder();
        const tolvik::ExtractResult result = extract(sample);
        for (const tolvik::ExtractedFile& file : result.files) {
            files_.push_back({file.fileName, 0});
        }
        std::size_t at = kEmulatorSize + 4;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            files_[i].offset = at + 64;
            at += 64 + kBodySize;
        }
        std::FILE* database = std::fopen(result.databasePath.c_str(), "rb");
        char buffer[65536];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, database)) > 0;) {
            databaseText_.append(buffer, got);
        }
        std::fclose(database);
        fs::remove_all(sample);
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string freshFolder() {
        const fs::path path = folder_ / ("out" + std::to_string(++runs_));
        fs::create_directories(path);
        return path.string();
    }
    tolvik::ExtractResult extract(const std::string& into) const {
        return tolvik::extractImage({imagePath_, kEmulatorSize, into});
    }

    struct File {
        std::string name;
        std::size_t offset = 0;  // of the body in the image
    };
    const std::vector<File>& files() const { return files_; }
    const std::string& imagePath() const { return imagePath_; }
    const std::string& databaseText() const { return databaseText_; }

  private:
    fs::path folder_;
    std::string imagePath_;
    std::vector<File> files_;
    std::string databaseText_;
    int runs_ = 0;
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

template <typename Body>
void eachRun(benchmark::State& state, Body body) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = f.freshFolder();
        state.ResumeTiming();
        if (!body(folder)) {
            state.SkipWithError("a file could not be written");
            break;
        }
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kGames);
}

void BM_Extract10000TinyGames(benchmark::State& state) {
    eachRun(state, [](const std::string& folder) {
        const tolvik::ExtractResult result = fixture().extract(folder);
        return result.stop == tolvik::ExtractStop::None &&
               result.database.outcome == tolvik::DatabaseSave::Saved &&
               result.files.size() == static_cast<std::size_t>(kGames);
    });
}
BENCHMARK(BM_Extract10000TinyGames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the image read whole, then each file and the database written with plain C calls.
void BM_CWriter10000TinyGames(benchmark::State& state) {
    eachRun(state, [](const std::string& folder) {
        const Fixture& f = fixture();
        std::FILE* in = std::fopen(f.imagePath().c_str(), "rb");
        std::vector<char> image(static_cast<std::size_t>(fs::file_size(f.imagePath())));
        const bool read = in && std::fread(image.data(), 1, image.size(), in) == image.size();
        if (in) {
            std::fclose(in);
        }
        bool ok = read;
        for (const Fixture::File& file : f.files()) {
            const std::string path = folder + "/" + file.name;
            std::FILE* out = std::fopen(path.c_str(), "wb");
            ok = ok && out && std::fwrite(image.data() + file.offset, 1, kBodySize, out) == kBodySize;
            ok = out && std::fclose(out) == 0 && ok;
        }
        std::FILE* database = std::fopen((folder + "/quorvane.dat").c_str(), "wb");
        ok = ok && database &&
             std::fwrite(f.databaseText().data(), 1, f.databaseText().size(), database) ==
                 f.databaseText().size();
        ok = database && std::fclose(database) == 0 && ok;
        return ok;
    });
}
BENCHMARK(BM_CWriter10000TinyGames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

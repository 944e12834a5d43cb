// Writing a 32 MiB compilation from ROM files in the page cache, beside `cat` of the same files
// into one file and a single write of the same bytes, all measured in the same run.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/game_record.h"
#include "image/compilation.h"
#include "image/emulator_image.h"

namespace {

constexpr int kRomCount = 16;
constexpr std::size_t kRomSize = 2u << 20;  // 16 x 2 MiB = 32 MiB of bodies

// The files are made once and stay in the page cache for every benchmark of the run.
class Fixture {
  public:
    Fixture() {
        // The process id keeps two runs at the same time in separate folders.
        dir_ = std::filesystem::temp_directory_path() / ("tolvik-image-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // One directory string is shared by all the entries through the shared pointer.
        auto directory = std::make_shared<const std::string>(dir_.string());
        std::vector<char> bytes(kRomSize);
        for (int i = 0; i < kRomCount; ++i) {
            for (std::size_t j = 0; j < bytes.size(); ++j) {
                // The cast keeps the low eight bits of the shifted sum. Byte 1 of ROM 0 is 31 >> 3
                // = 3 and byte 1 of ROM 1 is 32 >> 3 = 4, while byte 0 is 0 in both.
                bytes[j] = static_cast<char>((j * 31 + static_cast<std::size_t>(i)) >> 3);
            }
            const std::string name = "rom" + std::to_string(i) + ".smc";
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before anything reads it.
            std::ofstream(dir_ / name, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            tolvik::RomEntry entry;
            entry.directory = directory;
            entry.fileName = name;
            entry.record.setName("Game " + std::to_string(i));
            // request() hands out pointers into this vector, so it must not grow or move once the
            // constructor is done.
            entries_.push_back(std::move(entry));
        }
        // `cat` copies the same emulator image bytes from a file.
        const auto image = tolvik::builtinEmulatorImage();
        std::ofstream(dir_ / "emulator.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

        // The quotes keep a folder name with spaces in one piece for the shell. The emulator image
        // comes first, then the ROMs by index.
        catCommand_ = "cat '" + (dir_ / "emulator.bin").string() + "'";
        for (int i = 0; i < kRomCount; ++i) {
            catCommand_ += " '" + (dir_ / ("rom" + std::to_string(i) + ".smc")).string() + "'";
        }
        catCommand_ += " > '" + (dir_ / "cat.out").string() + "'";
    }
    ~Fixture() {
        // With an error code, remove_all reports a failed removal instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // The rows point into entries_, so a request is valid only as long as the fixture lives.
    tolvik::CompilationRequest request(bool durable) const {
        tolvik::CompilationRequest r;
        for (const auto& e : entries_) {
            r.rows.push_back(&e);
        }
        r.outputPath = (dir_ / "Tolvik.ds.gba").string();
        // The fixture never creates this file; imageBytes() counts the built-in image.
        r.emulatorImagePath = (dir_ / "no-emulator-file.bin").string();
        r.durable = durable;
        return r;
    }
    const std::string& catCommand() const { return catCommand_; }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    int64_t imageBytes() const {
        // The bodies make 16 * 2,097,152 = 33,554,432 bytes; the emulator image, 4 bytes and 16
        // headers come on top.
        return static_cast<int64_t>(tolvik::builtinEmulatorImage().size()) + 4 +
               kRomCount * static_cast<int64_t>(tolvik::kGameHeaderSize + kRomSize);
    }

  private:
    std::filesystem::path dir_;
    std::vector<tolvik::RomEntry> entries_;
    std::string catCommand_;
};

Fixture& fixture() {
    // Made at the first call, which each benchmark does before its timed loop, so making the files
    // is not measured. The destructor removes the folder at normal exit.
    static Fixture f;
    return f;
}

void BM_WriteCompilation(benchmark::State& state) {
    const tolvik::CompilationRequest request = fixture().request(state.range(0) != 0);
    for (auto _ : state) {
        const tolvik::CompilationResult result = tolvik::writeCompilation(request);
        if (!result.ok) {
            // SkipWithError doesn't leave the loop by itself, hence the break.
            state.SkipWithError(result.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(result.imageSize);
    }
    state.SetBytesProcessed(state.iterations() * fixture().imageBytes());
}
BENCHMARK(BM_WriteCompilation)
    ->ArgName("durable")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CatOfTheSameFiles(benchmark::State& state) {
    const std::string& command = fixture().catCommand();
    for (auto _ : state) {
        // The time includes starting the shell and cat as well as the copying.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cat failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fixture().imageBytes());
}
// The copying happens in child processes, whose work this process's own CPU time would not show,
// so wall time is used.
BENCHMARK(BM_CatOfTheSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the image's bytes already in memory, written with one call into a new file.
void BM_SingleWriteOfTheSameBytes(benchmark::State& state) {
    const std::vector<char> bytes(static_cast<std::size_t>(fixture().imageBytes()), 'x');
    const std::string path = fixture().path("single.out");
    for (auto _ : state) {
        // From the second iteration on the file already exists, and emptying it through O_TRUNC is
        // part of the measured time.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A short write counts as a failure, just as -1 does; with no descriptor, write isn't
        // called.
        const bool ok =
            fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        // Closed before the result is checked, so that leaving the loop on a failed write doesn't
        // leak the descriptor.
        if (fd >= 0) {
            ::close(fd);
        }
        if (!ok) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fixture().imageBytes());
}
BENCHMARK(BM_SingleWriteOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Adding ROMs through the window's Add button, the chooser answered at once: what the user waits
// for between confirming the chooser and seeing the last row.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/builder_dialog.h"
#include "app/control_ids.h"
#include "bench/child_process.h"
#include "catalogue/game_database.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/services.h"

namespace {

using namespace tolvik;

constexpr int kRomCount = 100;
constexpr std::size_t kRomSize = 4u << 20;

// Answers every open chooser with the same files.
class AnsweringServices final : public fw::UiServices {
  public:
    explicit AnsweringServices(fw::ChosenFiles answer, std::optional<std::string> saveAnswer = std::nullopt)
        : answer_(std::move(answer)), saveAnswer_(std::move(saveAnswer)) {}
    int messageBox(fw::CDialog*, const std::string&, const std::string&, fw::MessageIcon) override {
        return fw::IDOK;
    }
    std::optional<fw::ChosenFiles> chooseOpenFiles(fw::CDialog*, fw::FileChooserRecord&) override {
        return answer_;
    }
    std::optional<std::string> chooseSaveFile(fw::CDialog*, fw::FileChooserRecord&) override {
        return saveAnswer_;
    }
    void beginWaitCursor() override {}
    void endWaitCursor() override {}
    // Measured without a display.
    std::unique_ptr<fw::ProgressDisplay> openProgress(fw::CDialog*, const std::string&) override {
        return nullptr;
    }

  private:
    fw::ChosenFiles answer_;
    std::optional<std::string> saveAnswer_;
};

// A folder of `count` ROMs of `size` bytes, made the working folder (so Tolvik.ini and
// quorvane.dat are its own, never the machine's) while a benchmark uses it; on tmpfs where there
// is one.
class ListFolder {
  public:
    ListFolder(const std::string& name, int count, std::size_t size) {
        std::error_code error;
        const std::filesystem::path root = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        path_ = root / ("tolvik-window-bench-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::create_directories(path_);
        std::vector<char> bytes(size);
        uint32_t state = static_cast<uint32_t>(count);
        for (int i = 0; i < count; ++i) {
            for (char& byte : bytes) {
                state = state * 1664525u + 1013904223u;
                byte = static_cast<char>(state >> 24);
            }
            const std::string fileName = "game" + std::to_string(i) + ".smc";
            std::ofstream(path_ / fileName, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            names_.push_back(fileName);
            paths_.push_back((path_ / fileName).string());
        }
    }
    ~ListFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // The settings file as a Save with "Remember list" leaves it for these ROMs, or with the flag
    // alone.
    void writeSettings(bool rememberList, bool withList) const {
        std::string text = std::string("[config]\r\nsavelist=") + (rememberList ? "1" : "0") + "\r\n";
        if (withList) {
            text += "[romlist]\r\ncount=" + std::to_string(paths_.size()) + "\r\n";
            for (std::size_t i = 0; i < paths_.size(); ++i) {
                text += std::to_string(i) + "=" + paths_[i] + "\r\n";
            }
        }
        std::ofstream(path_ / "Tolvik.ini", std::ios::binary | std::ios::trunc) << text;
    }
    fw::ChosenFiles chosen() const { return {path_.string(), names_}; }
    const std::vector<std::string>& paths() const { return paths_; }
    std::string file(const char* name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::vector<std::string> names_;
    std::vector<std::string> paths_;
};

// The working folder for one benchmark.
class InFolder {
  public:
    explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }

  private:
    std::filesystem::path previous_;
};

// Written once; the files stay in the page cache.
ListFolder& romFolder() {
    static ListFolder folder("add", kRomCount, kRomSize);
    return folder;
}

void BM_AddHundredRomsOf4MiB(benchmark::State& state) {
    const ListFolder& folder = romFolder();
    InFolder here(folder.path());
    AnsweringServices answers(folder.chosen());
    fw::setServices(&answers);
    const fw::MessageEvent addClicked{fw::Message::Command, fw::BN_CLICKED, ids::kAdd};

    for (auto _ : state) {
        state.PauseTiming();
        GameDatabase database;
        auto window = std::make_unique<BuilderDialog>(database);
        window->Create();
        state.ResumeTiming();

        window->SendMessage(addClicked);

        state.PauseTiming();
        if (window->rowCount() != kRomCount) {
            state.SkipWithError("not every ROM was added");
        }
        window.reset();
        state.ResumeTiming();
    }
    fw::setServices(nullptr);
    state.SetBytesProcessed(state.iterations() * kRomCount * static_cast<int64_t>(kRomSize));
    state.SetItemsProcessed(state.iterations() * kRomCount);
}
BENCHMARK(BM_AddHundredRomsOf4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for the same work: each file opened and read in 4096-byte blocks through zlib's crc32,
// without the window, the inspection's other reads or the database.
void BM_PeerReadAndZlibCrc(benchmark::State& state) {
    const ListFolder& folder = romFolder();
    std::vector<unsigned char> block(4096);
    for (auto _ : state) {
        for (const std::string& name : folder.paths()) {
            std::FILE* file = std::fopen(name.c_str(), "rb");
            uLong crc = crc32(0, nullptr, 0);
            std::size_t got = 0;
            while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
                crc = crc32(crc, block.data(), static_cast<uInt>(got));
            }
            std::fclose(file);
            benchmark::DoNotOptimize(crc);
        }
    }
    state.SetBytesProcessed(state.iterations() * kRomCount * static_cast<int64_t>(kRomSize));
}
BENCHMARK(BM_PeerReadAndZlibCrc)->Unit(benchmark::kMillisecond)->UseRealTime();

ListFolder& smallRoms() {
    static ListFolder folder("small", 10000, 32u << 10);
    return folder;
}

ListFolder& megabyteRoms() {
    static ListFolder folder("large", 1000, 1u << 20);
    return folder;
}

// Rows small enough that 10,000 of them stay below the size limit.
ListFolder& tinyRoms() {
    static ListFolder folder("tiny", 10000, 2048);
    return folder;
}

// The window's start with the list remembered: reading the settings, then every ROM.
void windowStart(benchmark::State& state, const ListFolder& folder) {
    InFolder here(folder.path());
    folder.writeSettings(true, true);
    for (auto _ : state) {
        GameDatabase database;
        auto window = std::make_unique<BuilderDialog>(database);
        window->Create();
        state.PauseTiming();
        if (window->rowCount() != static_cast<int>(folder.paths().size())) {
            state.SkipWithError("not every remembered ROM was added");
        }
        window.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(folder.paths().size()));
}

void BM_WindowStart10000RememberedRomsOf32KiB(benchmark::State& state) {
    windowStart(state, smallRoms());
}
BENCHMARK(BM_WindowStart10000RememberedRomsOf32KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: tolvik-cli info on the same files, a child process.
void BM_CliInfo10000RomsOf32KiB(benchmark::State& state) {
    const ListFolder& folder = smallRoms();
    std::vector<std::string> args = {"info", "--database", folder.file("none.dat")};
    args.insert(args.end(), folder.paths().begin(), folder.paths().end());
    for (auto _ : state) {
        if (!tolvik::bench::runProgram(TOLVIK_CLI_PATH, args, "/dev/null")) {
            state.SkipWithError("tolvik-cli info failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(folder.paths().size()));
}
BENCHMARK(BM_CliInfo10000RomsOf32KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowStart1000RememberedRomsOf1MiB(benchmark::State& state) {
    windowStart(state, megabyteRoms());
}
BENCHMARK(BM_WindowStart1000RememberedRomsOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Save..." of 10,000 rows, from the click to the closed window, with "Remember list" on (1) and
// off (0); the window is opened and filled untimed before each run.
void BM_Save10000Rows(benchmark::State& state) {
    const ListFolder& folder = tinyRoms();
    const bool remember = state.range(0) != 0;
    InFolder here(folder.path());
    AnsweringServices answers(folder.chosen(), folder.file("Tolvik.ds.gba"));
    fw::setServices(&answers);
    const fw::MessageEvent addClicked{fw::Message::Command, fw::BN_CLICKED, ids::kAdd};
    const fw::MessageEvent saveClicked{fw::Message::Command, fw::BN_CLICKED, ids::kSave};
    for (auto _ : state) {
        state.PauseTiming();
        folder.writeSettings(remember, false);
        std::filesystem::remove(folder.file("Tolvik.ds.gba"));
        GameDatabase database;
        auto window = std::make_unique<BuilderDialog>(database);
        window->Create();
        window->SendMessage(addClicked);
        if (window->rowCount() != static_cast<int>(folder.paths().size())) {
            state.SkipWithError("not every ROM was added");
            break;
        }
        state.ResumeTiming();

        window->SendMessage(saveClicked);

        state.PauseTiming();
        window.reset();
        if (!std::filesystem::exists(folder.file("Tolvik.ds.gba"))) {
            state.SkipWithError("the Save wrote no image");
            break;
        }
        if (remember && !SettingsFile(folder.file("Tolvik.ini")).rememberedRows(1).size()) {
            state.SkipWithError("the Save remembered no list");
            break;
        }
        state.ResumeTiming();
    }
    fw::setServices(nullptr);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(folder.paths().size()));
}
BENCHMARK(BM_Save10000Rows)
    ->ArgName("remember")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The window needs a toolkit application; no screen is needed to measure it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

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
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/builder_dialog.h"
#include "app/control_ids.h"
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
    explicit AnsweringServices(fw::ChosenFiles answer) : answer_(std::move(answer)) {}
    int messageBox(fw::CDialog*, const std::string&, const std::string&, fw::MessageIcon) override {
        return fw::IDOK;
    }
    std::optional<fw::ChosenFiles> chooseOpenFiles(fw::CDialog*, fw::FileChooserRecord&) override {
        return answer_;
    }
    std::optional<std::string> chooseSaveFile(fw::CDialog*, fw::FileChooserRecord&) override {
        return std::nullopt;
    }
    void beginWaitCursor() override {}
    void endWaitCursor() override {}
    // Measured without a display.
    std::unique_ptr<fw::ProgressDisplay> openProgress(fw::CDialog*, const std::string&) override {
        return nullptr;
    }

  private:
    fw::ChosenFiles answer_;
};

// A folder of ROMs that is also the window's working directory, so no settings or database file
// of the machine is read or written.
class RomFolder {
  public:
    RomFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("tolvik-window-bench-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);

        std::vector<char> bytes(kRomSize);
        uint32_t state = 1;
        for (int i = 0; i < kRomCount; ++i) {
            for (char& byte : bytes) {
                state = state * 1664525u + 1013904223u;
                byte = static_cast<char>(state >> 24);
            }
            const std::string name = "game" + std::to_string(i) + ".smc";
            std::ofstream(path_ / name, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            names_.push_back(name);
        }
    }
    ~RomFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    fw::ChosenFiles chosen() const { return {path_.string(), names_}; }
    const std::vector<std::string>& names() const { return names_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
    std::vector<std::string> names_;
};

RomFolder& romFolder() {
    static RomFolder folder;  // written once; the files stay in the page cache
    return folder;
}

void BM_AddHundredRomsOf4MiB(benchmark::State& state) {
    RomFolder& folder = romFolder();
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
    RomFolder& folder = romFolder();
    std::vector<unsigned char> block(4096);
    for (auto _ : state) {
        for (const std::string& name : folder.names()) {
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

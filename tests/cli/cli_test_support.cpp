#include "cli_test_support.h"

#include <zlib.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "cli/cli.h"

namespace tolvik::cli::test {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tolvik-cli-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string romBody(const RomFixture& rom) {
    std::string body(rom.bodySize, '\0');
    uint32_t state = rom.seed * 2654435761u + 1;
    for (char& byte : body) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    if (rom.window) {
        const HeaderWindow& w = *rom.window;
        const std::size_t base = w.mode21 ? 0xFFD0 : 0x7FD0;
        // Both windows start clear, so the random bytes cannot make the other mapping look valid.
        for (std::size_t window : {std::size_t{0x7FD0}, std::size_t{0xFFD0}}) {
            for (std::size_t i = window; i < window + 48 && i < body.size(); ++i) {
                body[i] = 0;
            }
        }
        auto put = [&](std::size_t index, uint8_t value) {
            if (base + index < body.size()) {
                body[base + index] = static_cast<char>(value);
            }
        };
        put(5, w.mapMode);
        put(8, w.sramSize);
        put(9, w.country);
        put(45, w.resetHigh);
    }
    return body;
}

std::string makeRom(const RomFixture& rom) {
    return (rom.copierHeader ? std::string(512, '\xEE') : std::string()) + romBody(rom);
}

uint32_t referenceCrc(std::string_view bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

CommandRun runCli(const std::vector<std::string>& args, const TempDir& dir, bool progress) {
    std::ostringstream out, err;
    CliContext context{out, err, dir.path().string(), progress};
    CommandRun run;
    run.status = tolvik::cli::runCli(args, context);
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace tolvik::cli::test

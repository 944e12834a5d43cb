#pragma once
// Fixtures for the CLI's tests: a temporary folder, ROMs synthesised byte by byte, a database file,
// and running a command in-process with its output captured.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik::cli::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

void writeFile(const std::string& path, std::string_view bytes);
std::optional<std::string> readFile(const std::string& path);

// The internal header window the detection reads, planted at $FFD0 of the chosen mapping.
struct HeaderWindow {
    bool mode21 = false;  // at body offset 0xFFD0 instead of 0x7FD0
    uint8_t mapMode = 0x20;
    uint8_t sramSize = 0;
    uint8_t country = 0;
    uint8_t resetHigh = 0x80;
};

struct RomFixture {
    std::size_t bodySize = 0;
    bool copierHeader = false;  // 512 bytes of 0xEE in front of the body
    uint8_t seed = 1;           // makes bodies of equal size differ
    std::optional<HeaderWindow> window;
};

std::string makeRom(const RomFixture& rom);
// The body a ROM file contributes: without its copier header.
std::string romBody(const RomFixture& rom);
uint32_t referenceCrc(std::string_view bytes);  // zlib's crc32

struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs "tolvik-cli ARGS..." in-process with `dir` as the current folder.
CommandRun runCli(const std::vector<std::string>& args, const TempDir& dir, bool progress = false);

}  // namespace tolvik::cli::test

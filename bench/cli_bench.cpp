// tolvik-cli as the user runs it (a child process, output thrown away) beside its anchors in the
// same run: `info` on 64 ROMs of 4 MiB beside a plain pass that reads each file in 1 MiB blocks
// through libdeflate's CRC, and `build` of 8 ROMs of 3.9 MiB and of 1,000 ROMs of 32 KiB beside
// `cat` of the same files into one file; and `build` of 10,000 ROMs of 1 KiB beside a plain C writer
// of the same image, in this program (`vs_C`) and as a program of its own given the same paths
// (`vs_C_program`, which pays for its start as tolvik-cli does), all in each iteration. The files are written
// once and stay in the page cache; the folder is on tmpfs (/dev/shm) where there is one, so the image's flush
// to the device costs nothing and the figures are the program's own work. TOLVIK_BENCH_DIR picks another
// folder.

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/child_process.h"

namespace {

namespace fs = std::filesystem;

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

// A folder of `count` ROMs of `size` bytes each, random bytes, made on first use.
class RomSet {
  public:
    RomSet(const std::string& name, int count, std::size_t size) : size_(size) {
        folder_ = benchRoot() / ("tolvik-cli-bench-" + std::to_string(::getpid()) + "-" + name);
        fs::create_directories(folder_);
        std::mt19937 random(static_cast<unsigned>(count));
        std::vector<char> bytes(size);
        for (int i = 0; i < count; ++i) {
            for (char& byte : bytes) {
                byte = static_cast<char>(random());
            }
            const std::string path = (folder_ / ("game" + std::to_string(i) + ".smc")).string();
            std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
            paths_.push_back(path);
        }
    }
    ~RomSet() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const std::vector<std::string>& paths() const { return paths_; }
    std::string path(const char* name) const { return (folder_ / name).string(); }
    int64_t bytes() const { return static_cast<int64_t>(paths_.size() * size_); }

  private:
    fs::path folder_;
    std::vector<std::string> paths_;
    std::size_t size_;
};

RomSet& infoSet() {
    static RomSet set("info", 64, 4u << 20);
    return set;
}
RomSet& largeBuildSet() {
    static RomSet set("large", 8, 4089446);  // 3.9 MiB
    return set;
}
RomSet& tinyBuildSet() {
    static RomSet set("tiny", 10000, 1024);
    return set;
}
RomSet& smallBuildSet() {
    static RomSet set("small", 1000, 32u << 10);
    return set;
}

void runEach(benchmark::State& state, const RomSet& set, const std::string& program,
             const std::vector<std::string>& args, const std::string& output) {
    for (auto _ : state) {
        if (!tolvik::bench::runProgram(program, args, output)) {
            state.SkipWithError((program + " failed").c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * set.bytes());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.paths().size()));
}

std::vector<std::string> withPaths(std::vector<std::string> args, const RomSet& set) {
    args.insert(args.end(), set.paths().begin(), set.paths().end());
    return args;
}

void BM_CliInfo64RomsOf4MiB(benchmark::State& state) {
    const RomSet& set = infoSet();
    runEach(state, set, TOLVIK_CLI_PATH, withPaths({"info", "--database", set.path("none.dat")}, set),
            "/dev/null");
}
BENCHMARK(BM_CliInfo64RomsOf4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: each file opened, read in 1 MiB blocks through libdeflate's CRC, closed.
void BM_PlainPass64RomsOf4MiB(benchmark::State& state) {
    const RomSet& set = infoSet();
    std::vector<unsigned char> block(1u << 20);
    for (auto _ : state) {
        for (const std::string& path : set.paths()) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            uint32_t crc = 0;
            ssize_t got = 0;
            while ((got = ::read(fd, block.data(), block.size())) > 0) {
                crc = libdeflate_crc32(crc, block.data(), static_cast<std::size_t>(got));
            }
            ::close(fd);
            benchmark::DoNotOptimize(crc);
        }
    }
    state.SetBytesProcessed(state.iterations() * set.bytes());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.paths().size()));
}
BENCHMARK(BM_PlainPass64RomsOf4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processors this process may run on.
int usableProcessors() {
    cpu_set_t allowed;
    return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

// The plain pass of the files on one thread (the anchor above), timed.
double plainPassSeconds(const RomSet& set, std::vector<unsigned char>& block) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : set.paths()) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        uint32_t crc = 0;
        ssize_t got = 0;
        while ((got = ::read(fd, block.data(), block.size())) > 0) {
            crc = libdeflate_crc32(crc, block.data(), static_cast<std::size_t>(got));
        }
        ::close(fd);
        benchmark::DoNotOptimize(crc);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `info` beside the one-thread plain pass in each iteration: on the processors this run may use
// (range 0), where `vs_one_core_pass` should be 0.5 or less from 4 processors on, and pinned with
// the pass to one processor (range 1), where it shows what reading on a pool costs there.
void BM_CliInfo64RomsOf4MiBBesideOneCore(benchmark::State& state) {
    const RomSet& set = infoSet();
    const bool pinned = state.range(0) != 0;
    cpu_set_t saved;
    ::sched_getaffinity(0, sizeof saved, &saved);
    if (pinned) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ::sched_setaffinity(0, sizeof one, &one);
    }
    const int processors = usableProcessors();
    const std::vector<std::string> args = withPaths({"info", "--database", set.path("none.dat")}, set);
    std::vector<unsigned char> block(1u << 20);
    double ours = 0;
    double plain = 0;
    bool ok = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ok = tolvik::bench::runProgram(TOLVIK_CLI_PATH, args, "/dev/null") && ok;
        const double taken = secondsSince(start);
        state.SetIterationTime(taken);
        ours += taken;
        plain += plainPassSeconds(set, block);
    }
    ::sched_setaffinity(0, sizeof saved, &saved);
    if (!ok) {
        state.SkipWithError("tolvik-cli info failed");
        return;
    }
    state.counters["processors"] = processors;
    state.counters["reading_threads"] = std::min(processors, 8);
    state.counters["one_core_pass_ms"] = plain / static_cast<double>(state.iterations()) * 1e3;
    state.counters["vs_one_core_pass"] = ours / plain;
    state.SetBytesProcessed(state.iterations() * set.bytes());
}
BENCHMARK(BM_CliInfo64RomsOf4MiBBesideOneCore)
    ->ArgName("pinned")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void cliBuild(benchmark::State& state, const RomSet& set) {
    runEach(
        state, set, TOLVIK_CLI_PATH,
        withPaths({"build", "--output", set.path("Tolvik.ds.gba"), "--database", set.path("quorvane.dat")},
                  set),
        "/dev/null");
}
void cat(benchmark::State& state, const RomSet& set) {
    runEach(state, set, "cat", set.paths(), set.path("cat.out"));
}

void BM_CliBuild8RomsOf3_9MiB(benchmark::State& state) {
    cliBuild(state, largeBuildSet());
}
BENCHMARK(BM_CliBuild8RomsOf3_9MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_Cat8RomsOf3_9MiB(benchmark::State& state) {
    cat(state, largeBuildSet());
}
BENCHMARK(BM_Cat8RomsOf3_9MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliBuild1000RomsOf32KiB(benchmark::State& state) {
    cliBuild(state, smallBuildSet());
}
BENCHMARK(BM_CliBuild1000RomsOf32KiB)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_Cat1000RomsOf32KiB(benchmark::State& state) {
    cat(state, smallBuildSet());
}
BENCHMARK(BM_Cat1000RomsOf32KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the image written the plain way, as a small C program would. The placeholder emulator
// image and a count, then per ROM: open, fstat, read behind a 64-byte header (the name, the size,
// the CRC-32), close, one write of header and body; the count written again, fsync, rename. Each
// 1 KiB ROM has a 512-byte copier header, by the size rule, which is left out of its block.
constexpr const char* kCWriter = "--c-writer";

bool cWriter(const std::vector<std::string>& paths, const std::string& output) {
    const std::string temporary = output + ".c-writer";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        return false;
    }
    static std::vector<unsigned char> block(354272 + 4);
    bool ok = ::write(out, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    uint32_t count = 0;
    std::vector<unsigned char> buffer(64 + 4096);
    for (const std::string& path : paths) {
        const int in = ::open(path.c_str(), O_RDONLY);
        struct stat status {};
        if (in < 0 || ::fstat(in, &status) != 0 || status.st_size > 4096) {
            ok = false;
            break;
        }
        const ssize_t got = ::read(in, buffer.data() + 64, static_cast<std::size_t>(status.st_size));
        ::close(in);
        const auto header =
            static_cast<std::size_t>(status.st_size % 1024 == 512 || status.st_size == 1024 ? 512 : 0);
        const std::size_t body = got > 0 ? static_cast<std::size_t>(got) - header : 0;
        std::memmove(buffer.data() + 64, buffer.data() + 64 + header, body);
        std::memset(buffer.data(), 0, 64);
        const std::size_t slash = path.rfind('/');
        std::memcpy(buffer.data(), path.data() + slash + 1,
                    std::min<std::size_t>(path.size() - slash - 1, 31));
        const auto length = static_cast<uint32_t>(body);
        const uint32_t crc = libdeflate_crc32(0, buffer.data() + 64, body);
        std::memcpy(buffer.data() + 32, &length, 4);
        std::memcpy(buffer.data() + 36, &crc, 4);
        ok = ::write(out, buffer.data(), 64 + body) == static_cast<ssize_t>(64 + body) && ok;
        ++count;
    }
    ok = ::pwrite(out, &count, 4, 354272) == 4 && ok;
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    return ok && std::rename(temporary.c_str(), output.c_str()) == 0;
}

void BM_CliBuild10000RomsOf1KiB(benchmark::State& state) {
    const RomSet& set = tinyBuildSet();
    const std::vector<std::string> args = withPaths(
        {"build", "--output", set.path("Tolvik.ds.gba"), "--database", set.path("quorvane.dat")}, set);
    std::vector<std::string> programArgs = {kCWriter, set.path("c-program.gba")};
    programArgs.insert(programArgs.end(), set.paths().begin(), set.paths().end());
    double ours = 0;
    double theirs = 0;
    double program = 0;
    bool ok = true;
    for (auto _ : state) {
        // A first build's database, each time: the one the last run wrote is taken away.
        ::unlink(set.path("quorvane.dat").c_str());
        auto start = std::chrono::steady_clock::now();
        ok = tolvik::bench::runProgram(TOLVIK_CLI_PATH, args, "/dev/null") && ok;
        const double taken = secondsSince(start);
        state.SetIterationTime(taken);
        ours += taken;
        start = std::chrono::steady_clock::now();
        ok = cWriter(set.paths(), set.path("c.gba")) && ok;
        theirs += secondsSince(start);
        start = std::chrono::steady_clock::now();
        ok = tolvik::bench::runProgram("/proc/self/exe", programArgs, "/dev/null") && ok;
        program += secondsSince(start);
    }
    if (!ok) {
        state.SkipWithError("a build failed");
        return;
    }
    state.counters["C_ms"] = theirs / static_cast<double>(state.iterations()) * 1e3;
    state.counters["vs_C"] = ours / theirs;
    state.counters["vs_C_program"] = ours / program;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.paths().size()));
}
BENCHMARK(BM_CliBuild10000RomsOf1KiB)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // The C writer as a program: OUTPUT then the ROMs.
    if (argc >= 3 && std::string(argv[1]) == kCWriter) {
        return cWriter(std::vector<std::string>(argv + 3, argv + argc), argv[2]) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

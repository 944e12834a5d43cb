// The portable CRC-32's speed, the same source built natively and for WebAssembly (run under
// node, or in the browser's worker by bench/web_bench.mjs), so the two figures are a ratio of one
// loop. Google Benchmark does not build for WebAssembly here, hence a plain loop: the best of
// several passes over 32 MiB of noise, printed as GiB/s.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "catalogue/crc32.h"

int main() {
    constexpr std::size_t kBytes = std::size_t{32} << 20;
    constexpr int kPasses = 21;
    std::vector<unsigned char> bytes(kBytes);
    uint32_t state = 1;
    for (unsigned char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    double best = 1e9;
    uint32_t crc = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        crc ^= tolvik::crc32UpdatePortable(0, bytes.data(), bytes.size());
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("portable CRC-32: %.2f GiB/s (%08x)\n", static_cast<double>(kBytes) / best / (1u << 30), crc);
    return 0;
}

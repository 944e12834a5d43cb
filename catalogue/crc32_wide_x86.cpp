// The wide fold for x86-64 with AVX-512 and VPCLMULQDQ. Each 128-bit lane of four 512-bit
// accumulators is carried 256 bytes forward per step by two carry-less multiplies with
// x^k mod P, so one step takes 256 bytes; at the end the lanes fold into one 16-byte remainder
// whose CRC, from a zero register, the table engine gives.

#include <immintrin.h>

#include "catalogue/crc32.h"
#include "catalogue/crc32_wide.h"

namespace tolvik::detail {

namespace {

constexpr uint64_t kPolynomial = 0x104C11DB7u;

// x^n mod P, bit-reflected and shifted left one: the multiplier that carries 64 bits n - 32
// bits forward in the reflected order the bytes are in.
constexpr uint64_t foldConstant(int n) {
    uint64_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r & (uint64_t{1} << 32)) {
            r ^= kPolynomial;
        }
    }
    uint64_t reflected = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (r & (uint64_t{1} << bit)) {
            reflected |= uint64_t{1} << (31 - bit);
        }
    }
    return reflected << 1;
}

// Low and high halves of a lane, carried `bits` forward.
struct Fold {
    uint64_t low;
    uint64_t high;
};
constexpr Fold foldBy(int bits) {
    return {foldConstant(bits + 32), foldConstant(bits - 32)};
}

constexpr Fold kFold2048 = foldBy(2048);  // four accumulators of 512 bits
constexpr Fold kFold512 = foldBy(512);    // one accumulator
constexpr Fold kFold128 = foldBy(128);    // one lane

constexpr std::size_t kStep = 256;
constexpr std::size_t kMinimum = 1024;

__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i fold512(__m512i value, __m512i constants) {
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(value, constants, 0x00),
                            _mm512_clmulepi64_epi128(value, constants, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i fold128(__m128i value) {
    const __m128i constants =
        _mm_set_epi64x(static_cast<long long>(kFold128.high), static_cast<long long>(kFold128.low));
    return _mm_xor_si128(_mm_clmulepi64_si128(value, constants, 0x00),
                         _mm_clmulepi64_si128(value, constants, 0x11));
}

__attribute__((target("avx512f,vpclmulqdq"))) __m512i broadcast(Fold fold) {
    return _mm512_set_epi64(static_cast<long long>(fold.high), static_cast<long long>(fold.low),
                            static_cast<long long>(fold.high), static_cast<long long>(fold.low),
                            static_cast<long long>(fold.high), static_cast<long long>(fold.low),
                            static_cast<long long>(fold.high), static_cast<long long>(fold.low));
}

__attribute__((target("avx512f,vpclmulqdq,pclmul"))) std::size_t fold(uint32_t& crc,
                                                                      const unsigned char* data,
                                                                      std::size_t length) {
    const std::size_t taken = length / 64 * 64;
    const unsigned char* p = data;
    const unsigned char* end = data + taken;
    __m512i x0 = _mm512_loadu_si512(p);
    __m512i x1 = _mm512_loadu_si512(p + 64);
    __m512i x2 = _mm512_loadu_si512(p + 128);
    __m512i x3 = _mm512_loadu_si512(p + 192);
    x0 = _mm512_xor_si512(x0, _mm512_castsi128_si512(_mm_cvtsi32_si128(static_cast<int>(~crc))));
    p += kStep;
    const __m512i by2048 = broadcast(kFold2048);
    while (end - p >= static_cast<std::ptrdiff_t>(kStep)) {
        x0 = _mm512_xor_si512(fold512(x0, by2048), _mm512_loadu_si512(p));
        x1 = _mm512_xor_si512(fold512(x1, by2048), _mm512_loadu_si512(p + 64));
        x2 = _mm512_xor_si512(fold512(x2, by2048), _mm512_loadu_si512(p + 128));
        x3 = _mm512_xor_si512(fold512(x3, by2048), _mm512_loadu_si512(p + 192));
        p += kStep;
    }
    const __m512i by512 = broadcast(kFold512);
    x1 = _mm512_xor_si512(fold512(x0, by512), x1);
    x2 = _mm512_xor_si512(fold512(x1, by512), x2);
    x3 = _mm512_xor_si512(fold512(x2, by512), x3);
    while (p < end) {
        x3 = _mm512_xor_si512(fold512(x3, by512), _mm512_loadu_si512(p));
        p += 64;
    }
    // Through memory rather than lane extracts, which GCC 12 warns about as uninitialised.
    alignas(64) unsigned char lanes[64];
    _mm512_store_si512(lanes, x3);
    __m128i lane = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    for (int i = 1; i < 4; ++i) {
        lane = _mm_xor_si128(fold128(lane), _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 16 * i)));
    }
    alignas(16) unsigned char remainder[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(remainder), lane);
    // The remainder stands for everything so far, the starting CRC included: its CRC from a zero
    // register (0xFFFFFFFF before the usual inversion) is the answer.
    crc = crc32UpdatePortable(0xFFFFFFFFu, remainder, sizeof remainder);
    return taken;
}

}  // namespace

bool crc32FoldWideAvailable() {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq") &&
                                  __builtin_cpu_supports("pclmul");
    return available;
}

std::size_t crc32FoldWide(uint32_t& crc, const unsigned char* data, std::size_t length) {
    if (length < kMinimum || !crc32FoldWideAvailable()) {
        return 0;
    }
    return fold(crc, data, length);
}

}  // namespace tolvik::detail

// The ROM inspections on file contents from the input, written to a temporary file: the rounded
// size and the size rule's copier header follow from the length, the decided header from where a
// valid internal header lies, the body CRC is the CRC-32 of the bytes after the decided header, and
// the flags follow the internal-header rules with only 0x07 ever set.

#include <fuzzer/FuzzedDataProvider.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/crc32.h"
#include "catalogue/rom_identification.h"
#include "fuzz_check.h"

namespace {

constexpr std::size_t kMode20Window = 0x7FD0;
constexpr std::size_t kMode21Window = 0xFFD0;

// One bit at a time, straight from the polynomial: slow, and independent of the table code.
uint32_t referenceCrc(const uint8_t* data, std::size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return length == 0 ? 0 : ~crc;
}

uint8_t byteAt(const std::vector<uint8_t>& file, std::size_t offset) {
    return offset < file.size() ? file[offset] : 0;
}

bool windowValid(const std::vector<uint8_t>& file, std::size_t window, uint8_t mode) {
    return (byteAt(file, window + 5) & 0xE9) == mode && byteAt(file, window + 45) >= 0x80 &&
           byteAt(file, window + 8) < 8;
}

uint32_t referenceFlags(const std::vector<uint8_t>& file, std::size_t header) {
    const std::size_t mode20 = header + kMode20Window;
    const std::size_t mode21 = header + kMode21Window;
    uint32_t flags = 0;
    std::size_t chosen = mode20;
    if (!windowValid(file, mode20, 0x20) && windowValid(file, mode21, 0x21)) {
        chosen = mode21;
        flags |= 0x01;
    }
    const uint8_t destination = byteAt(file, chosen + 9);
    if ((destination >= 2 && destination <= 12) || (destination >= 14 && destination <= 20)) {
        flags |= 0x02;
    }
    const uint8_t sram = byteAt(file, chosen + 8);
    if (sram >= 1 && sram <= 7) {
        flags |= 0x04;
    }
    return flags;
}

std::size_t expectedHeader(std::size_t size) {
    return ((size + 3) & ~std::size_t{3}) % 32768 >= 512 ? 512 : 0;
}

bool headerAfter(const std::vector<uint8_t>& file, std::size_t header) {
    return windowValid(file, header + kMode20Window, 0x20) || windowValid(file, header + kMode21Window, 0x21);
}

std::size_t expectedDecidedHeader(const std::vector<uint8_t>& file) {
    const std::size_t bySize = expectedHeader(file.size());
    if (!headerAfter(file, bySize) && headerAfter(file, 512 - bySize)) {
        return 512 - bySize;
    }
    return bySize;
}

// Either the input's bytes as they are, or a file of a chosen length (up to past the mode 21
// window) with the two header windows planted after either header choice, so that short inputs
// still reach them.
std::vector<uint8_t> makeFile(FuzzedDataProvider& input) {
    if (input.ConsumeBool()) {
        return input.ConsumeRemainingBytes<uint8_t>();
    }
    const std::size_t size = input.ConsumeIntegralInRange<std::size_t>(0, 512 + kMode21Window + 64);
    std::vector<uint8_t> file(size, 0);
    const std::size_t header = input.ConsumeBool() ? expectedHeader(size) : 512 - expectedHeader(size);
    for (const std::size_t window : {header + kMode20Window, header + kMode21Window}) {
        const std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(tolvik::kHeaderWindowSize);
        for (std::size_t i = 0; i < bytes.size() && window + i < size; ++i) {
            file[window + i] = bytes[i];
        }
    }
    const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
    for (std::size_t i = 0; i < rest.size() && i < size; ++i) {
        file[i] = rest[i];
    }
    return file;
}

// One scratch file per process, rewritten for each input.
const std::string& scratchPath() {
    static const std::string path = [] {
        char name[] = "/tmp/tolvik-fuzz-rom-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) {
            ::close(fd);
        }
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::vector<uint8_t> bytes = makeFile(input);
    std::FILE* out = std::fopen(scratchPath().c_str(), "wb");
    FUZZ_CHECK(out != nullptr, "no temporary file");
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fclose(out) == 0,
               "could not write the temporary file");
    const tolvik::InputFile file = tolvik::InputFile::open(scratchPath());
    FUZZ_CHECK(file.isOpen(), "could not open the temporary file");
    const std::string where = "file of " + std::to_string(bytes.size()) + " bytes";

    const int64_t rounded = tolvik::roundedFileSize(file);
    FUZZ_CHECK(rounded == static_cast<int64_t>((bytes.size() + 3) & ~std::size_t{3}),
               "rounded size " + std::to_string(rounded) + ": " + where);

    const int32_t bySize = tolvik::copierHeaderSize(rounded);
    FUZZ_CHECK(bySize == static_cast<int32_t>(expectedHeader(bytes.size())),
               "size rule's copier header " + std::to_string(bySize) + ": " + where);
    const int32_t header = tolvik::decideCopierHeaderSize(file, rounded).headerSize;
    FUZZ_CHECK(header == static_cast<int32_t>(expectedDecidedHeader(bytes)),
               "decided copier header " + std::to_string(header) + ": " + where);

    const uint32_t crc = tolvik::bodyCrc(file, header);
    const std::size_t start = std::min(bytes.size(), static_cast<std::size_t>(header));
    const uint32_t table = tolvik::crc32Update(0, bytes.data() + start, bytes.size() - start);
    const uint32_t bitwise = referenceCrc(bytes.data() + start, bytes.size() - start);
    FUZZ_CHECK(crc == table,
               "bodyCrc " + std::to_string(crc) + " but crc32Update " + std::to_string(table) + ": " + where);
    FUZZ_CHECK(table == bitwise, "crc32Update " + std::to_string(table) + " but bit by bit " +
                                     std::to_string(bitwise) + ": " + where);

    const uint32_t flags = tolvik::detectRomFlags(file, header);
    FUZZ_CHECK((flags & ~uint32_t{0x07}) == 0, "flags " + std::to_string(flags) + " beyond 0x07: " + where);
    const uint32_t expected = referenceFlags(bytes, static_cast<std::size_t>(header));
    FUZZ_CHECK(flags == expected,
               "flags " + std::to_string(flags) + ", expected " + std::to_string(expected) + ": " + where);

    // The one pass that adding a ROM makes agrees with the separate reads.
    const tolvik::RomInspection inspection = tolvik::inspectRom(file, bytes.size());
    FUZZ_CHECK(inspection.roundedSize == rounded && inspection.header.headerSize == header &&
                   inspection.crc == crc && inspection.flags == flags,
               "inspectRom differs from the separate reads: " + where);
    return 0;
}

#include "image/image_writer.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>

#include "catalogue/little_endian.h"
#include "catalogue/rom_identification.h"
#include "image/patch_text.h"

namespace tolvik {
namespace {

struct LoadedBody {
    CopyOutcome outcome = CopyOutcome::Copied;
    int64_t length = 0;
    std::size_t got = 0;  // the bytes really read; the rest is zero fill
};

constexpr int64_t kLongestBody = std::numeric_limits<int32_t>::max();

// Reads one body into the buffer: the input from `skip` on, rounded up to a multiple of 4 with
// zero fill. A file shorter than its skip gives an empty body; one longer than `longest` is not
// read. `readAt(offset, buffer, length)` gives the bytes it read: from a file, or from memory.
template <typename ReadAt>
LoadedBody loadBody(const ReadAt& readAt, uint64_t fileSize, int64_t skip, int64_t longest,
                    BodyBuffer& buffer) {
    LoadedBody loaded;
    skip = std::max<int64_t>(skip, 0);
    loaded.length = std::max<int64_t>(roundedSize(fileSize) - skip, 0);
    if (loaded.length > longest) {
        loaded.outcome = CopyOutcome::TooLong;
        return loaded;
    }
    const auto length = static_cast<std::size_t>(loaded.length);
    try {
        buffer.bytes.resize(length);
    } catch (const std::bad_alloc&) {
        loaded.outcome = CopyOutcome::OutOfMemory;
        return loaded;
    }

    // Only the bytes the file holds are asked for: asking for the fill too costs a read that
    // finds the end.
    const uint64_t held = fileSize > static_cast<uint64_t>(skip) ? fileSize - static_cast<uint64_t>(skip) : 0;
    const auto want = static_cast<std::size_t>(std::min<uint64_t>(length, held));
    if (want != 0) {
        loaded.got = std::min(readAt(static_cast<uint64_t>(skip), buffer.bytes.data(), want), want);
    }
    // The fill bytes, and whatever a file that shrank since it was measured no longer holds, are
    // zero so that the same files always give the same image.
    std::fill(buffer.bytes.begin() + static_cast<std::ptrdiff_t>(loaded.got), buffer.bytes.end(), uint8_t{0});
    return loaded;
}

auto fromFile(const InputFile& input) {
    return [&input](uint64_t offset, void* into, std::size_t length) {
        return input.readAt(offset, into, length).value_or(0);
    };
}

LoadedRom loadedRom(const LoadedBody& loaded) {
    static constexpr BlockOutcome kOutcomes[] = {BlockOutcome::Written, BlockOutcome::WriteFailed,
                                                 BlockOutcome::OutOfMemory, BlockOutcome::TooLong};
    return {kOutcomes[static_cast<int>(loaded.outcome)], loaded.got};
}

bool writeBody(ByteSink& out, const BodyBuffer& buffer) {
    return buffer.bytes.empty() || out.write(buffer.bytes.data(), buffer.bytes.size());
}

}  // namespace

int32_t scaleIn256ths(int32_t percent) {
    const int64_t scaled = int64_t{std::max(percent, 0)} * 256 / 100;
    return static_cast<int32_t>(std::min<int64_t>(scaled, std::numeric_limits<int32_t>::max()));
}

std::array<uint8_t, kGameHeaderSize> encodeGameHeader(const GameRecord& record, int32_t bodyLength) {
    std::array<uint8_t, kGameHeaderSize> header{};
    // At most 31 characters, so the name is terminated even when the record's field is not.
    for (std::size_t i = 0; i < kMaxNameLength && record.name[i] != '\0'; ++i) {
        const char c = record.name[i];
        header[i] = static_cast<uint8_t>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
    }
    uint8_t* field = header.data() + kNameFieldSize;
    const uint32_t words[] = {
        static_cast<uint32_t>(bodyLength),
        record.crc,
        record.flags,
        record.evenMoreSettings,
        record.autoscrollAddress,
        record.autoscrollAddress2,
        static_cast<uint32_t>(scaleIn256ths(record.autoscrollScale)),
        static_cast<uint32_t>(record.autoscrollOffset),
    };
    for (uint32_t word : words) {
        putLe32(field, word);
        field += 4;
    }
    return header;
}

CopyOutcome copyBody(ByteSink& out, const InputFile& input, int64_t skip, std::string* patchText,
                     BodyBuffer& buffer, int64_t* bodyLength) {
    const LoadedBody loaded = loadBody(fromFile(input), input.size(), skip, kLongestBody, buffer);
    if (bodyLength) {
        *bodyLength = loaded.length;
    }
    if (loaded.outcome != CopyOutcome::Copied) {
        return loaded.outcome;
    }
    if (patchText) {
        applyPatchText(buffer.bytes.data(), static_cast<int32_t>(loaded.length), *patchText);
    }
    return writeBody(out, buffer) ? CopyOutcome::Copied : CopyOutcome::WriteFailed;
}

LoadedRom loadRom(const std::string& path, BodyBuffer& rom) {
    FileInfo info;
    const InputFile input = openRegularFile(path, &info);
    if (!input) {
        return {BlockOutcome::Skipped, 0};
    }
    return loadRom(input, info.size, rom);
}

LoadedRom loadRom(const InputFile& file, uint64_t size, BodyBuffer& rom) {
    // Read with its copier header, which comes off only once the block is written: a file too
    // long to leave a body a header can describe is not read at all.
    return loadedRom(loadBody(fromFile(file), size, 0, kLongestBody + kCopierHeaderSize, rom));
}

LoadedRom takeRom(std::vector<uint8_t>&& bytes, BodyBuffer& rom) {
    const std::size_t length = bytes.size();
    if (roundedSize(length) > kLongestBody + kCopierHeaderSize) {
        return {BlockOutcome::TooLong, 0};
    }
    rom.bytes = std::move(bytes);
    try {
        rom.bytes.resize(static_cast<std::size_t>(roundedSize(length)));  // zero fill
    } catch (const std::bad_alloc&) {
        return {BlockOutcome::OutOfMemory, 0};
    }
    return {BlockOutcome::Written, length};
}

BlockOutcome writeBlockFrom(const RomEntry& entry, BodyBuffer& rom, ByteSink& out) {
    const std::size_t skip =
        std::min(static_cast<std::size_t>(std::max(entry.headerSize, 0)), rom.bytes.size());
    const std::size_t length = rom.bytes.size() - skip;
    // The header carries the body length as a signed 32-bit number; a longer body cannot be
    // described in an image.
    if (length > static_cast<std::size_t>(kLongestBody)) {
        return BlockOutcome::TooLong;
    }
    uint8_t* body = rom.bytes.data() + skip;
    if (std::string* patchText = entry.record.patchText.get()) {
        applyPatchText(body, static_cast<int32_t>(length), *patchText);
    }
    const auto header = encodeGameHeader(entry.record, static_cast<int32_t>(length));
    const WritePiece block[] = {{header.data(), header.size()}, {body, length}};
    if (!out.writePieces(block)) {
        return BlockOutcome::WriteFailed;
    }
    return BlockOutcome::Written;
}

}  // namespace tolvik

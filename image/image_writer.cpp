#include "image/image_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "catalogue/archive_file.h"
#include "catalogue/rom_identification.h"
#include "image/patch_text.h"

namespace tolvik {
namespace {

void putLe32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

struct LoadedBody {
    CopyOutcome outcome = CopyOutcome::Copied;
    int64_t length = 0;
};

// Reads one body into the buffer: the input from `skip` on, rounded up to a multiple of 4 with
// zero fill, then patched. A file shorter than its skip gives an empty body. `readAt(offset,
// buffer, length)` gives the bytes it read: from a file, or from a member read out of an archive.
template <typename ReadAt>
LoadedBody loadBody(const ReadAt& readAt, uint64_t fileSize, int64_t skip, std::string* patchText,
                    BodyBuffer& buffer) {
    LoadedBody loaded;
    skip = std::max<int64_t>(skip, 0);
    loaded.length = std::max<int64_t>(roundedSize(fileSize) - skip, 0);
    // The header carries the body length as a signed 32-bit number; a longer body cannot be
    // described in an image.
    if (loaded.length > std::numeric_limits<int32_t>::max()) {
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

    std::size_t got = 0;
    if (length != 0) {
        got = readAt(static_cast<uint64_t>(skip), buffer.bytes.data(), length);
    }
    // The fill bytes, and whatever a file that shrank since it was measured no longer holds, are
    // zero so that the same files always give the same image.
    std::fill(buffer.bytes.begin() + static_cast<std::ptrdiff_t>(got), buffer.bytes.end(), uint8_t{0});

    if (patchText) {
        applyPatchText(buffer.bytes.data(), static_cast<int32_t>(length), *patchText);
    }
    return loaded;
}

auto fromFile(const InputFile& input) {
    return [&input](uint64_t offset, void* into, std::size_t length) {
        return input.readAt(offset, into, length).value_or(0);
    };
}

auto fromBytes(const std::vector<uint8_t>& bytes) {
    return [&bytes](uint64_t offset, void* into, std::size_t length) -> std::size_t {
        if (offset >= bytes.size()) {
            return 0;
        }
        const std::size_t got =
            std::min<std::size_t>(length, bytes.size() - static_cast<std::size_t>(offset));
        std::memcpy(into, bytes.data() + offset, got);
        return got;
    };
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
    const LoadedBody loaded = loadBody(fromFile(input), input.size(), skip, patchText, buffer);
    if (bodyLength) {
        *bodyLength = loaded.length;
    }
    if (loaded.outcome != CopyOutcome::Copied) {
        return loaded.outcome;
    }
    return writeBody(out, buffer) ? CopyOutcome::Copied : CopyOutcome::WriteFailed;
}

BlockOutcome writeGameBlock(const RomEntry& entry, ByteSink& out,
                            const std::function<void(const std::string& path)>& starting,
                            BodyBuffer& buffer) {
    const std::string path = romPath(entry);
    FileInfo info;
    const InputFile input = openRegularFile(path, &info);
    // A ROM in a zip archive is read out whole, checked against its CRC-32; one that no longer
    // reads is left out like a file that no longer opens.
    std::optional<ZipData> member;
    if (!input) {
        member = readArchivedRom(path);
        if (!member || !member->ok) {
            return BlockOutcome::Skipped;
        }
    }
    if (starting) {
        starting(path);
    }
    // The body is read before the header goes out, so that romSize is the length actually
    // written even when the file changed size since the entry was made.
    std::string* patchText = entry.record.patchText.get();
    const LoadedBody loaded =
        member ? loadBody(fromBytes(member->bytes), member->bytes.size(), entry.headerSize, patchText, buffer)
               : loadBody(fromFile(input), info.size, entry.headerSize, patchText, buffer);
    if (loaded.outcome == CopyOutcome::OutOfMemory) {
        return BlockOutcome::OutOfMemory;
    }
    if (loaded.outcome == CopyOutcome::TooLong) {
        return BlockOutcome::TooLong;
    }
    const auto header = encodeGameHeader(entry.record, static_cast<int32_t>(loaded.length));
    if (!out.write(header.data(), header.size()) || !writeBody(out, buffer)) {
        return BlockOutcome::WriteFailed;
    }
    return BlockOutcome::Written;
}

}  // namespace tolvik

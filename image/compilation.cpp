#include "image/compilation.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "catalogue/little_endian.h"
#include "image/emulator_image.h"

namespace tolvik {
namespace {

// Nothing (or a folder) at the path: the built-in image is written.
bool noEmulatorFile(const std::optional<FileInfo>& info) {
    return info && (info->kind == FileKind::Missing || info->kind == FileKind::Folder);
}

std::optional<FileInfo> emulatorFileInfo(const CompilationRequest& request) {
    return request.emulatorImagePath.empty() ? std::optional<FileInfo>(FileInfo{})
                                             : queryFile(request.emulatorImagePath);
}

// A "Tolvik.bin" that is there is copied whole with zero fill; otherwise the built-in image.
bool writeEmulatorImage(ByteSink& out, const CompilationRequest& request, BodyBuffer& buffer,
                        CompilationResult& result) {
    const bool builtin = noEmulatorFile(emulatorFileInfo(request));
    const InputFile file = builtin ? InputFile() : openRegularFile(request.emulatorImagePath);
    if (!builtin && !file) {
        result.message = "Can't read the emulator image " + request.emulatorImagePath + ".";
        return false;
    }
    if (file) {
        result.usedEmulatorFile = true;
        const CopyOutcome outcome = copyBody(out, file, 0, nullptr, buffer);
        if (outcome == CopyOutcome::OutOfMemory || outcome == CopyOutcome::TooLong) {
            // Too large to hold (or to describe in an image): the file is at fault, not the output.
            result.message =
                "Can't read the emulator image " + request.emulatorImagePath + ": it is too large.";
        }
        return outcome == CopyOutcome::Copied;
    }
    const std::span<const uint8_t> image = builtinEmulatorImage();
    return image.empty() || out.write(image.data(), image.size());
}

BlockOutcome writeBlock(const CompilationRequest& request, int row, ByteSink& out, BodyBuffer& buffer) {
    const RomEntry& entry = *request.rows[static_cast<std::size_t>(row)];
    // The ROM is read before the header goes out, so that romSize is the length actually written
    // even when the file changed size since the entry was made.
    const LoadedRom loaded = request.loadRow ? request.loadRow(row, buffer) : loadRom(romPath(entry), buffer);
    if (loaded.outcome != BlockOutcome::Written) {
        return loaded.outcome;
    }
    if (request.onBlock) {
        request.onBlock(row, romPath(entry));
    }
    return writeBlockFrom(request.makeEntry ? request.makeEntry(row, loaded.bytes(buffer)) : entry, buffer,
                          out);
}

bool writeBlocks(ByteSink& out, const CompilationRequest& request, BodyBuffer& buffer,
                 CompilationResult& result) {
    for (std::size_t i = 0; i < request.rows.size(); ++i) {
        const int row = static_cast<int>(i);
        switch (writeBlock(request, row, out, buffer)) {
            case BlockOutcome::Written:
                ++result.blocksWritten;
                result.rowsWritten.push_back(row);
                break;
            case BlockOutcome::Skipped:
                ++result.rowsSkipped;
                break;
            case BlockOutcome::WriteFailed:
                return false;
            // What is wrong is the ROM, not the output: the message names the ROM.
            case BlockOutcome::OutOfMemory:
                result.message = notEnoughMemoryMessage(romPath(*request.rows[i]));
                return false;
            case BlockOutcome::TooLong:
                result.message = tooBigMessage(romPath(*request.rows[i]));
                return false;
        }
    }
    return true;
}

// The image's writes gathered: a list of small ROMs would otherwise cost a system call per block.
// Small pieces wait in a buffer; a large one goes out in one write with what waits before it.
class GatheringSink final : public ByteSink {
  public:
    explicit GatheringSink(ByteSink& out) : out_(out) { waiting_.reserve(kGathered); }

    bool write(const void* data, std::size_t length) override {
        const WritePiece piece{data, length};
        return writePieces({&piece, 1});
    }
    bool writePieces(std::span<const WritePiece> pieces) override {
        std::size_t length = 0;
        for (const WritePiece& piece : pieces) {
            length += piece.length;
        }
        if (waiting_.size() + length <= kGathered) {
            for (const WritePiece& piece : pieces) {
                const auto* bytes = static_cast<const uint8_t*>(piece.data);
                waiting_.insert(waiting_.end(), bytes, bytes + piece.length);
            }
            return true;
        }
        std::vector<WritePiece> all{{waiting_.data(), waiting_.size()}};
        all.insert(all.end(), pieces.begin(), pieces.end());
        const bool ok = out_.writePieces(all);
        waiting_.clear();
        return ok;
    }
    bool overwrite(uint64_t offset, const void* data, std::size_t length) override {
        return flush() && out_.overwrite(offset, data, length);
    }
    uint64_t size() const override { return out_.size() + waiting_.size(); }
    bool flush() {
        const bool ok = waiting_.empty() || out_.write(waiting_.data(), waiting_.size());
        waiting_.clear();
        return ok;
    }

  private:
    static constexpr std::size_t kGathered = std::size_t{1} << 20;
    ByteSink& out_;
    std::vector<uint8_t> waiting_;
};

std::array<uint8_t, 4> le32Bytes(int32_t value) {
    std::array<uint8_t, 4> bytes{};
    putLe32(bytes.data(), static_cast<uint32_t>(value));
    return bytes;
}

}  // namespace

std::string sizeLimitProblem(int64_t estimate, const std::string& emulatorImagePath) {
    int64_t emulatorSize = static_cast<int64_t>(builtinEmulatorImage().size());
    const auto info = emulatorImagePath.empty() ? std::nullopt : queryFile(emulatorImagePath);
    if (info && info->kind == FileKind::Regular) {
        const std::optional<uint64_t> fileSize = info->size;
        // Limited first, so that no file size can wrap the sums below.
        emulatorSize = static_cast<int64_t>((std::min<uint64_t>(*fileSize, uint64_t{1} << 40) + 3) / 4 * 4);
        if (kStartingEstimate - kEstimatedEmulatorImage + emulatorSize >= kSizeLimit) {
            return "The emulator image " + emulatorImagePath + " is too large (" + std::to_string(*fileSize) +
                   " bytes): the image may hold 32 MB in all.";
        }
    }
    // A larger emulator image takes room from the games; a smaller one is not taken to give any
    // back, so that the bound never lets through what the list's own estimate refuses.
    const int64_t extra = std::max<int64_t>(emulatorSize - kEstimatedEmulatorImage, 0);
    return estimate + extra >= kSizeLimit ? kSizeLimitMessage : std::string();
}

std::string buildProblem(const CompilationRequest& request) {
    const auto emulator = emulatorFileInfo(request);
    if (!noEmulatorFile(emulator)) {
        if (!emulator) {
            return "Can't read the emulator image " + request.emulatorImagePath + ".";
        }
        if (emulator->kind != FileKind::Regular) {
            return "Can't use the emulator image " + request.emulatorImagePath +
                   ": it is not a regular file.";
        }
    }
    return {};
}

std::string cantWriteMessage(const std::string& path, FileError cause) {
    if (cause == FileError::None) {
        return "Can't write to " + path + ".";
    }
    return "Can't write to " + path + ": " + std::string(describeFileError(cause)) + ".";
}

std::string tooBigMessage(const std::string& path) {
    return path + " is too big for a compilation image (at most 2 GiB).";
}

std::string notEnoughMemoryMessage(const std::string& path) {
    return "Not enough memory to read " + path + ".";
}

CompilationResult writeCompilationTo(ByteSink& out, const CompilationRequest& request) {
    CompilationResult result;
    BodyBuffer buffer;
    bool ok = writeEmulatorImage(out, request, buffer, result);
    // Rows whose file no longer opens are left out, so the count is known only once the blocks
    // are out: a place-holder goes first and is overwritten at the end.
    const uint64_t countOffset = out.size();
    const std::array<uint8_t, 4> placeHolder{};
    ok = ok && out.write(placeHolder.data(), placeHolder.size());
    ok = ok && writeBlocks(out, request, buffer, result);
    if (ok) {
        const std::array<uint8_t, 4> count = le32Bytes(result.blocksWritten);
        ok = out.overwrite(countOffset, count.data(), count.size());
    }

    result.imageSize = out.size();
    result.ok = ok;
    if (ok) {
        result.message.clear();
    } else if (result.message.empty()) {
        result.message = cantWriteMessage(request.outputPath);
    }
    return result;
}

CompilationResult writeCompilation(const CompilationRequest& request) {
    if (std::string problem = buildProblem(request); !problem.empty()) {
        CompilationResult result;
        result.message = std::move(problem);
        return result;
    }
    AtomicFile file(request.outputPath, request.durable);
    const auto outputFailed = [&](CompilationResult& result) {
        result.ok = false;
        result.outputFailed = true;
        result.cause = file.error();
        result.message = cantWriteMessage(request.outputPath, result.cause);
    };
    if (!file.open()) {
        CompilationResult result;
        outputFailed(result);
        return result;
    }
    GatheringSink gathered(file);
    CompilationResult result = writeCompilationTo(gathered, request);
    if ((result.ok && !gathered.flush()) || (!result.ok && file.error() != FileError::None)) {
        outputFailed(result);
        return result;
    }
    // The estimate counts every file as it was when added; one that grew since must not make an
    // image the cartridge cannot hold.
    if (result.ok && result.imageSize > static_cast<uint64_t>(kSizeLimit)) {
        result.ok = false;
        result.message = kSizeLimitMessage;
        return result;
    }
    if (result.ok && !file.commit()) {
        outputFailed(result);
    }
    return result;
}

}  // namespace tolvik

#include "image/compilation.h"

#include <array>
#include <span>

#include "image/emulator_image.h"

namespace tolvik {
namespace {

// A "Tolvik.bin" that opens is copied whole with zero fill; otherwise the built-in image.
bool writeEmulatorImage(ByteSink& out, const CompilationRequest& request, BodyBuffer& buffer,
                        CompilationResult& result) {
    const InputFile file =
        request.emulatorImagePath.empty() ? InputFile() : openRegularFile(request.emulatorImagePath);
    if (file) {
        result.usedEmulatorFile = true;
        return copyBody(out, file, 0, nullptr, buffer) == CopyOutcome::Copied;
    }
    const std::span<const uint8_t> image = builtinEmulatorImage();
    return image.empty() || out.write(image.data(), image.size());
}

bool writeBlocks(ByteSink& out, const CompilationRequest& request, BodyBuffer& buffer,
                 CompilationResult& result) {
    for (std::size_t i = 0; i < request.rows.size(); ++i) {
        const int row = static_cast<int>(i);
        const auto starting = [&](const std::string& path) {
            if (request.onBlock) {
                request.onBlock(row, path);
            }
        };
        switch (writeGameBlock(*request.rows[i], out, starting, buffer)) {
            case BlockOutcome::Written:
                ++result.blocksWritten;
                result.rowsWritten.push_back(row);
                break;
            case BlockOutcome::Skipped:
                ++result.rowsSkipped;
                break;
            case BlockOutcome::WriteFailed:
            case BlockOutcome::OutOfMemory:
                return false;
        }
    }
    return true;
}

std::array<uint8_t, 4> le32Bytes(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

}  // namespace

std::string cantWriteMessage(const std::string& path) {
    return "Can't write to " + path + ".";
}

CompilationResult writeCompilationTo(ByteSink& out, const CompilationRequest& request) {
    CompilationResult result;
    result.message = cantWriteMessage(request.outputPath);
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
    }
    return result;
}

CompilationResult writeCompilation(const CompilationRequest& request) {
    AtomicFile file(request.outputPath, request.durable);
    if (!file.open()) {
        CompilationResult result;
        result.message = cantWriteMessage(request.outputPath);
        return result;
    }
    CompilationResult result = writeCompilationTo(file, request);
    if (result.ok && !file.commit()) {
        result.ok = false;
        result.message = cantWriteMessage(request.outputPath);
    }
    return result;
}

}  // namespace tolvik

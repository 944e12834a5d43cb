#pragma once
// Helpers for the image tests: ROM bytes and entries, and sinks that log or fail. The
// temporary folder, file helpers and the reader of compilation images come from tests/common.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "catalogue/game_record.h"
#include "image/compilation.h"
#include "image/image_writer.h"
#include "tests/common/files.h"
#include "tests/common/image_walk.h"
#include "tests/common/temp_folder.h"

namespace tolvik::test {

using testkit::Bytes;
using testkit::le32;
using testkit::readBytes;
using testkit::TempFolder;
using testkit::WalkedBlock;
using testkit::WalkedImage;
using testkit::walkImage;
using testkit::writeFile;

// Distinct non-zero bytes, so a body taken from the wrong offset or zeroed shows.
inline Bytes patternBytes(std::size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>((i * 7 + seed) % 251 + 1);
    }
    return bytes;
}

// `directory` as a std::filesystem path or as UTF-8 text.
inline RomEntry makeEntry(const testkit::FilePath& directory, const std::string& fileName,
                          const std::string& name, int32_t headerSize = 0) {
    RomEntry entry;
    entry.directory = std::make_shared<const std::string>(fromFsPath(directory.path));
    entry.fileName = fileName;
    entry.headerSize = headerSize;
    entry.record.setName(name);
    return entry;
}

// A request for these entries, in this order, without flushing to the device (tests need no
// durability, and an fsync per test costs more than the test).
inline CompilationRequest requestFor(const std::vector<RomEntry>& entries, const std::string& output,
                                     const std::string& emulatorImage) {
    CompilationRequest r;
    for (const RomEntry& e : entries) {
        r.rows.push_back(&e);
    }
    r.outputPath = output;
    r.emulatorImagePath = emulatorImage;
    r.durable = false;
    return r;
}

// The order in which the writer touched the sink and announced its blocks, with the sink's size at
// each step, so a test can see that a row is announced just before its block.
struct EventLog {
    std::vector<std::string> events;
};

class MemorySink final : public ByteSink {
  public:
    explicit MemorySink(EventLog* log = nullptr) : log_(log) {}

    // Every write that would take the sink past `limit` bytes fails (and writes nothing).
    void failWritesPast(uint64_t limit) { limit_ = limit; }
    void failOverwrites() { failOverwrite_ = true; }

    bool write(const void* data, std::size_t length) override {
        if (failed_) {
            ++callsAfterFailure_;
        }
        if (bytes_.size() + length > limit_) {
            failed_ = true;
            return false;
        }
        if (log_) {
            log_->events.push_back("write " + std::to_string(length) + " at " +
                                   std::to_string(bytes_.size()));
        }
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + length);
        return true;
    }
    bool overwrite(uint64_t offset, const void* data, std::size_t length) override {
        if (failed_) {
            ++callsAfterFailure_;
        }
        if (failOverwrite_ || offset + length > bytes_.size()) {
            failed_ = true;
            return false;
        }
        if (log_) {
            log_->events.push_back("overwrite " + std::to_string(length) + " at " + std::to_string(offset));
        }
        std::memcpy(bytes_.data() + offset, data, length);
        return true;
    }
    uint64_t size() const override { return bytes_.size(); }

    const Bytes& bytes() const { return bytes_; }
    int callsAfterFailure() const { return callsAfterFailure_; }

  private:
    EventLog* log_;
    Bytes bytes_;
    uint64_t limit_ = UINT64_MAX;
    bool failOverwrite_ = false;
    bool failed_ = false;
    int callsAfterFailure_ = 0;
};

// Notes each block as the writer announces it, with the sink's size at that moment.
inline std::function<void(int, const std::string&)> noteBlocks(EventLog& log, const ByteSink& sink) {
    return [&log, &sink](int row, const std::string& /*path*/) {
        log.events.push_back("row " + std::to_string(row) + " at " + std::to_string(sink.size()));
    };
}

}  // namespace tolvik::test

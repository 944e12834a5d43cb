#pragma once
// Helpers for the image tests: a temporary folder, files written from bytes, a reader of
// compilation images that knows only the file format, and sinks and recorders that log or fail.

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/atomic_file.h"
#include "catalogue/game_record.h"
#include "image/image_writer.h"

namespace tolvik::test {

using Bytes = std::vector<uint8_t>;

class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tolvik-image-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& item : std::filesystem::directory_iterator(path_)) {
            found.push_back(item.path().filename().string());
        }
        return found;
    }

  private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Distinct non-zero bytes, so a body taken from the wrong offset or zeroed shows.
inline Bytes patternBytes(std::size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>((i * 7 + seed) % 251 + 1);
    }
    return bytes;
}

inline RomEntry makeEntry(const std::string& directory, const std::string& fileName, const std::string& name,
                          int32_t headerSize = 0) {
    RomEntry entry;
    entry.directory = std::make_shared<const std::string>(directory);
    entry.fileName = fileName;
    entry.headerSize = headerSize;
    entry.record.setName(name);
    return entry;
}

inline uint32_t le32At(const Bytes& bytes, std::size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// One game block as the handheld finds it.
struct WalkedBlock {
    Bytes nameField;  // all 32 bytes
    int32_t romSize = 0;
    uint32_t crc = 0, flags = 0, evenMoreSettings = 0, address = 0, address2 = 0;
    int32_t scale = 0, offset = 0;
    Bytes body;

    std::string name() const {
        const auto nul = std::find(nameField.begin(), nameField.end(), uint8_t{0});
        return std::string(nameField.begin(), nul);
    }
};

struct WalkedImage {
    bool ok = false;  // the blocks end exactly at the end of the file
    int32_t count = 0;
    std::vector<WalkedBlock> blocks;
};

// Reads the count at `emulatorLength` and then the blocks by their romSize, as the handheld does.
inline WalkedImage walkImage(const Bytes& image, std::size_t emulatorLength) {
    WalkedImage walked;
    if (image.size() < emulatorLength + 4) {
        return walked;
    }
    walked.count = static_cast<int32_t>(le32At(image, emulatorLength));
    std::size_t at = emulatorLength + 4;
    for (int32_t i = 0; i < walked.count; ++i) {
        if (image.size() - at < kGameHeaderSize) {
            return walked;
        }
        WalkedBlock block;
        block.nameField.assign(image.begin() + at, image.begin() + at + 32);
        block.romSize = static_cast<int32_t>(le32At(image, at + 32));
        block.crc = le32At(image, at + 36);
        block.flags = le32At(image, at + 40);
        block.evenMoreSettings = le32At(image, at + 44);
        block.address = le32At(image, at + 48);
        block.address2 = le32At(image, at + 52);
        block.scale = static_cast<int32_t>(le32At(image, at + 56));
        block.offset = static_cast<int32_t>(le32At(image, at + 60));
        at += kGameHeaderSize;
        if (block.romSize < 0 || image.size() - at < static_cast<std::size_t>(block.romSize)) {
            return walked;
        }
        block.body.assign(image.begin() + at, image.begin() + at + block.romSize);
        at += static_cast<std::size_t>(block.romSize);
        walked.blocks.push_back(std::move(block));
    }
    walked.ok = at == image.size();
    return walked;
}

// The order in which the writer touched the sink and the recorder, with the sink's size at each
// step, so a test can see that a row's key is recorded just before its block.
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

class RecordingRecorder final : public RomListRecorder {
  public:
    RecordingRecorder(EventLog* log = nullptr, const ByteSink* sink = nullptr) : log_(log), sink_(sink) {}

    void recordCount(int count) override {
        counts.push_back(count);
        note("count " + std::to_string(count));
    }
    void recordRow(int index, const std::string& path) override {
        rows.emplace_back(index, path);
        note("row " + std::to_string(index));
    }

    std::vector<int> counts;
    std::vector<std::pair<int, std::string>> rows;

  private:
    void note(const std::string& what) {
        if (log_) {
            log_->events.push_back(what + (sink_ ? " at " + std::to_string(sink_->size()) : ""));
        }
    }
    EventLog* log_;
    const ByteSink* sink_;
};

}  // namespace tolvik::test

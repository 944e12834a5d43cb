#pragma once
// Writing a file so that it is either replaced whole or left as it was: the bytes go to a
// temporary file in the target's folder, which is renamed over the target only when every byte
// was written, flushed and closed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/file_system.h"

namespace tolvik {

// Where a writer sends its bytes. Tests put in sinks that fail on purpose.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool write(const void* data, std::size_t length) = 0;
    // Overwrites bytes already written (the game count is settled after the blocks).
    virtual bool overwrite(uint64_t offset, const void* data, std::size_t length) = 0;
    virtual uint64_t size() const = 0;
};

class AtomicFile final : public ByteSink {
  public:
    // `durable`: flush the data to the device before the rename.
    explicit AtomicFile(std::string targetPath, bool durable = true);
    ~AtomicFile() override;  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();  // creates the temporary file; false when the folder cannot be written
    bool write(const void* data, std::size_t length) override;
    bool overwrite(uint64_t offset, const void* data, std::size_t length) override;
    uint64_t size() const override { return size_; }
    // Closes and renames over the target. False (and the target untouched) when any step failed.
    bool commit();
    const std::string& targetPath() const { return target_; }

  private:
    std::string target_;
    TempFile temp_;
    bool durable_;
    bool failed_ = false;
    bool committed_ = false;
    uint64_t size_ = 0;
};

// The whole content at once, through an AtomicFile.
bool writeFileAtomically(const std::string& path, std::string_view content, bool durable = true);

}  // namespace tolvik

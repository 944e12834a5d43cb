#pragma once
// Writing a file so that it is either replaced whole or left as it was: the bytes go to a
// temporary file in the target's folder, which is renamed over the target only when every byte
// was written, flushed and closed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_error.h"
#include "platform/file_system.h"

namespace tolvik {

// Where a writer sends its bytes. Tests put in sinks that fail on purpose.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool write(const void* data, std::size_t length) = 0;
    // The pieces one after the other, in one write where the sink can; by default one by one.
    virtual bool writePieces(std::span<const WritePiece> pieces);
    // Overwrites bytes already written (the game count is settled after the blocks).
    virtual bool overwrite(uint64_t offset, const void* data, std::size_t length) = 0;
    virtual uint64_t size() const = 0;
};

// Where a safe write goes: the target path with its links followed, and whether the file there
// is replaced (a regular file, or none yet) or written in place (a device, a FIFO).
class AtomicFile final : public ByteSink {
  public:
    // `durable`: flush the data to the device before the rename.
    explicit AtomicFile(std::string targetPath, bool durable = true);
    ~AtomicFile() override;  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Makes ready to write, or false with nothing written anywhere: the target is a folder, an
    // existing file the user may not write, a device or FIFO that cannot be opened for writing
    // now, or its folder cannot take a new file.
    bool open();
    bool write(const void* data, std::size_t length) override;
    bool writePieces(std::span<const WritePiece> pieces) override;
    bool overwrite(uint64_t offset, const void* data, std::size_t length) override;
    uint64_t size() const override { return size_; }
    // Puts the bytes in place: renamed over the target, or written to the device. False (and a
    // replaced target untouched) when any step failed.
    bool commit();
    const std::string& targetPath() const { return target_; }
    // Why open, a write or the commit failed, as the system said; None while nothing failed.
    FileError error() const { return error_; }

  private:
    std::string target_;
    TempFile temp_;
    // A device or FIFO takes the bytes in one go at the commit, as it may not be able to go back
    // and overwrite; they wait here meanwhile.
    InPlaceOutput inPlace_;
    std::string spool_;
    bool durable_;
    bool failed_ = false;
    bool committed_ = false;
    uint64_t size_ = 0;
    FileError error_ = FileError::None;
    bool fail(FileError cause);
};

// The whole content at once, through an AtomicFile. `why`, when given, gets the cause of a failure.
bool writeFileAtomically(const std::string& path, std::string_view content, bool durable = true,
                         FileError* why = nullptr);

}  // namespace tolvik

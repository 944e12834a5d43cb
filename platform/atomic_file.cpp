/*
 * Collects a caller's bytes and puts them in place at one commit. The open step picks the route
 * from what the target is: a temporary file that later takes the target's place, or, for a device
 * or FIFO, a string in memory that is written out at the commit. The write calls follow whichever
 * route is open and share size_ as the end of the bytes so far. A write or overwrite that fails on
 * an open file sets failed_, after which the commit refuses. The order is open, writes, commit,
 * and a committed object cannot be opened again.
 */
#include "platform/atomic_file.h"

#include <utility>

namespace tolvik {

bool ByteSink::writePieces(std::span<const WritePiece> pieces) {
    for (const WritePiece& piece : pieces) {
        // An empty piece never reaches write, so its data pointer does not matter. Pieces before a
        // failing one stay written.
        if (piece.length != 0 && !write(piece.data, piece.length)) {
            return false;
        }
    }
    return true;
}

AtomicFile::AtomicFile(std::string targetPath, bool durable)
    : target_(std::move(targetPath)), durable_(durable) {}

// TempFile's own destructor removes an uncommitted temporary file. A spool that was never
// committed is dropped with the object, so the device gets none of it.
AtomicFile::~AtomicFile() = default;

namespace {

// More than any image (32 MiB) or database this program writes; a spool past it is refused
// rather than let grow without end.
constexpr uint64_t kLargestSpool = uint64_t{1} << 30;

}  // namespace

// Keeps the first cause, so that a later failure cannot hide it. None is stored as Other, so
// error() names some cause after a call to this. The constant false lets callers return it
// directly.
bool AtomicFile::fail(FileError cause) {
    if (error_ == FileError::None) {
        error_ = cause == FileError::None ? FileError::Other : cause;
    }
    return false;
}

bool AtomicFile::open() {
    if (temp_.isOpen() || inPlace_.isOpen() || committed_ || target_.empty()) {
        return false;
    }
    // Only the resolved path is used from here on; target_, and so targetPath(), keeps the path as
    // the caller gave it.
    const std::string target = finalTarget(target_);
    const auto info = queryFile(target);
    if (!info) {
        return fail(lastFileError());
    }
    if (info->kind == FileKind::Folder) {
        return fail(FileError::IsFolder);
    }
    if (info->kind == FileKind::Other) {
        // A device or FIFO that takes no bytes now: that it is one is the cause the user can act on.
        return inPlace_.open(target) ||
               fail(lastFileError() == FileError::Other ? FileError::NotAFile : lastFileError());
    }
    // Replacing needs only a writable folder; the file itself must be one the user may change.
    noteFileError(FileError::None);
    if (info->kind == FileKind::Regular && !mayWriteFile(target)) {
        // The cause was reset just above, so None here means the check noted nothing, and
        // Permission is reported instead of a stale cause from an earlier call.
        return fail(lastFileError() == FileError::None ? FileError::Permission : lastFileError());
    }
    return temp_.create(target) || fail(lastFileError());
}

bool AtomicFile::write(const void* data, std::size_t length) {
    if (failed_ || (!temp_.isOpen() && !inPlace_.isOpen())) {
        return false;
    }
    if (inPlace_.isOpen()) {
        // With size_ at 1073741800, 24 more bytes reach the limit of 1073741824 exactly and are
        // taken, while 25 are refused.
        if (size_ + length > kLargestSpool) {
            failed_ = true;
            return fail(FileError::DiskFull);
        }
        spool_.append(static_cast<const char*>(data), length);
    } else if (!temp_.write(data, length)) {
        failed_ = true;
        return fail(lastFileError());
    }
    size_ += length;
    return true;
}

bool AtomicFile::writePieces(std::span<const WritePiece> pieces) {
    // The base version calls write for each piece, which counts size_ itself; the direct route
    // below adds the sum once, after the pieces have gone out.
    if (failed_ || !temp_.isOpen() || inPlace_.isOpen()) {
        return ByteSink::writePieces(pieces);  // a spool, or a write that fails anyway
    }
    uint64_t length = 0;
    for (const WritePiece& piece : pieces) {
        length += piece.length;
    }
    if (!temp_.writePieces(pieces)) {
        failed_ = true;
        return fail(lastFileError());
    }
    size_ += length;
    return true;
}

// Never changes size_. The offset is compared first, so size_ - offset cannot wrap: with size_ 10,
// offset 8 takes 2 bytes, while 3 bytes there fail the whole write for good.
bool AtomicFile::overwrite(uint64_t offset, const void* data, std::size_t length) {
    if ((!temp_.isOpen() && !inPlace_.isOpen()) || failed_) {
        return false;
    }
    // Only bytes already written can be replaced.
    if (offset > size_ || length > size_ - offset) {
        failed_ = true;
        return false;
    }
    if (inPlace_.isOpen()) {
        spool_.replace(static_cast<std::size_t>(offset), length, static_cast<const char*>(data), length);
    } else if (!temp_.writeAt(offset, data, length)) {
        failed_ = true;
        return fail(lastFileError());
    }
    return true;
}

bool AtomicFile::commit() {
    if (committed_ || (!temp_.isOpen() && !inPlace_.isOpen())) {
        return false;
    }
    if (failed_) {
        temp_.discard();
        return false;
    }
    if (inPlace_.isOpen()) {
        const bool written = inPlace_.write(spool_.data(), spool_.size());
        // Closed even when the write failed, and its answer counts too, as a device may report a
        // failed write only then.
        const bool closed = inPlace_.close();
        // Swapping with an empty string gives the memory back, which clear() need not do.
        std::string().swap(spool_);
        committed_ = written && closed;
        failed_ = !committed_;
        return committed_ || fail(lastFileError());
    }
    if (!temp_.replaceTarget(durable_)) {
        failed_ = true;
        // The cause is read before discard, so nothing done while removing the file can change it.
        fail(lastFileError());
        temp_.discard();
        return false;
    }
    committed_ = true;
    return true;
}

// The chain stops at the first step that fails. The cause is noted again for the thread, so
// lastFileError() agrees with `why` even after the cleanup calls; on success `why` is not written.
bool writeFileAtomically(const std::string& path, std::string_view content, bool durable, FileError* why) {
    AtomicFile file(path, durable);
    const bool written = file.open() && file.write(content.data(), content.size()) && file.commit();
    if (!written) {
        const FileError cause = file.error() == FileError::None ? FileError::Other : file.error();
        noteFileError(cause);
        if (why) {
            *why = cause;
        }
    }
    return written;
}

}  // namespace tolvik

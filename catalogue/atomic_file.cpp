/*
 * Collects a file's content in a temporary and puts it in the target's place only at commit(). The
 * order is open(), then write() and overwrite(), then one commit(). A failed write or overwrite
 * sticks: later ones are refused, and commit() discards the temporary.
 */
#include "catalogue/atomic_file.h"

#include <utility>

namespace tolvik {

AtomicFile::AtomicFile(std::string targetPath, bool durable)
    : target_(std::move(targetPath)), durable_(durable) {}

AtomicFile::~AtomicFile() = default;

bool AtomicFile::open() {
    if (temp_.isOpen() || committed_) {
        return false;
    }
    return temp_.create(target_);
}

bool AtomicFile::write(const void* data, std::size_t length) {
    if (!temp_.isOpen() || failed_) {
        return false;
    }
    if (!temp_.write(data, length)) {
        failed_ = true;
        return false;
    }
    // Grows only after a successful write, as it is the bound for overwrite().
    size_ += length;
    return true;
}

bool AtomicFile::overwrite(uint64_t offset, const void* data, std::size_t length) {
    if (!temp_.isOpen() || failed_) {
        return false;
    }
    // Only bytes already written can be replaced.
    if (offset > size_ || length > size_ - offset || !temp_.writeAt(offset, data, length)) {
        // With size_ 100, offset 90 and length 20 end up here, and the whole file is given up.
        failed_ = true;
        return false;
    }
    return true;
}

bool AtomicFile::commit() {
    if (!temp_.isOpen() || committed_) {
        return false;
    }
    if (failed_ || !temp_.replaceTarget(durable_)) {
        failed_ = true;
        temp_.discard();
        return false;
    }
    committed_ = true;
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view content, bool durable) {
    AtomicFile file(path, durable);
    return file.open() && file.write(content.data(), content.size()) && file.commit();
}

}  // namespace tolvik

/*
 * Opens a zip archive, lists its members and reads them through a bounds-checked view of the file.
 * A successful open() must come first, since it sets the source and the listing that both read()
 * overloads use. Failures come back as text, with the archive's path put in front.
 */
#include "catalogue/archive_file.h"

#include "platform/file_error.h"

namespace tolvik {

class ArchiveFile::Source final : public ArchiveSource {
  public:
    explicit Source(InputFile file, uint64_t size) : file_(std::move(file)), size_(size) {}
    uint64_t size() const override { return size_; }
    bool readAt(uint64_t offset, void* buffer, std::size_t length) const override {
        // Subtracting after the first test can't wrap, whereas offset + length could. With size
        // 100, offset 90 and length 20, only 10 bytes remain and the read is refused.
        if (offset > size_ || size_ - offset < length) {
            return false;
        }
        return length == 0 || file_.readAt(offset, buffer, length) == length;
    }

  private:
    InputFile file_;
    uint64_t size_;
};

bool ArchiveFile::open(const std::string& path) {
    path_ = path;
    // The former archive is dropped first, so a failed reopen can't serve its members under the
    // new path.
    source_.reset();
    listing_ = {};
    FileInfo info;
    InputFile file = openRegularFile(path, &info);
    if (!file) {
        error_ = path + ": can't open the archive (" + std::string(describeLastFileError()) + ")";
        return false;
    }
    source_ = std::make_shared<Source>(std::move(file), info.size);
    listing_ = listZipMembers(*source_);
    if (!listing_.ok) {
        error_ = path + ": " + listing_.error;
        return false;
    }
    error_.clear();
    return true;
}

ZipData ArchiveFile::read(const ZipMember& member, ZipInflater inflater) const {
    ZipData data;
    if (!source_) {
        data.error = error_;
        return data;
    }
    data = readZipMember(*source_, member, kMaxArchiveMemberSize, inflater);
    if (!data.ok) {
        data.error = path_ + ": " + data.error;
    }
    return data;
}

ZipData ArchiveFile::read(const ArchiveMemberRef& ref) const {
    // The index is checked before it is used: with 3 members, index 3 is refused.
    if (source_ && ref.index < listing_.members.size() && listing_.members[ref.index].name == ref.name) {
        return read(listing_.members[ref.index]);
    }
    ZipData missing;
    missing.error =
        source_ ? path_ + ": holds no \"" + ref.name + "\" any more (the archive was changed)" : error_;
    return missing;
}

}  // namespace tolvik

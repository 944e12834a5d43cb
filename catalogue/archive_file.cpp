#include "catalogue/archive_file.h"

#include "platform/path_text.h"

namespace tolvik {

class ArchiveFile::Source final : public ArchiveSource {
  public:
    explicit Source(InputFile file, uint64_t size) : file_(std::move(file)), size_(size) {}
    uint64_t size() const override { return size_; }
    bool readAt(uint64_t offset, void* buffer, std::size_t length) const override {
        if (offset > size_ || size_ - offset < length) {
            return false;
        }
        return length == 0 || file_.readAt(offset, buffer, length) == length;
    }

  private:
    InputFile file_;
    uint64_t size_;
};

std::optional<ArchiveMemberPath> splitArchiveMemberPath(const std::string& path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (!isPathSeparator(path[i]) || i + 1 == path.size() ||
            !hasZipExtension(std::string_view(path).substr(0, i))) {
            continue;
        }
        const std::string archive = path.substr(0, i);
        const auto info = queryFile(archive);
        if (info && info->kind == FileKind::Regular) {
            return ArchiveMemberPath{archive, path.substr(i + 1)};
        }
    }
    return std::nullopt;
}

bool ArchiveFile::open(const std::string& path) {
    path_ = path;
    FileInfo info;
    InputFile file = openRegularFile(path, &info);
    if (!file) {
        error_ = path + ": can't open the archive";
        return false;
    }
    source_ = std::make_shared<Source>(std::move(file), info.size);
    listing_ = listZipMembers(*source_);
    if (!listing_.ok) {
        error_ = path + ": " + listing_.error;
        return false;
    }
    return true;
}

ZipData ArchiveFile::read(const ZipMember& member, ZipInflater inflater) const {
    ZipData data = readZipMember(*source_, member, kMaxArchiveMemberSize, inflater);
    if (!data.ok) {
        data.error = path_ + ": " + data.error;
    }
    return data;
}

ZipData ArchiveFile::read(std::string_view name) const {
    if (const ZipMember* member = findZipMember(listing_, name)) {
        return read(*member);
    }
    ZipData missing;
    missing.error = path_ + ": holds no \"" + std::string(name) + "\"";
    return missing;
}

std::optional<ZipData> readArchivedRom(const std::string& path) {
    const auto split = splitArchiveMemberPath(path);
    if (!split) {
        return std::nullopt;
    }
    ArchiveFile archive;
    if (!archive.open(split->archive)) {
        ZipData refused;
        refused.error = archive.error();
        return refused;
    }
    return archive.read(split->member);
}

}  // namespace tolvik

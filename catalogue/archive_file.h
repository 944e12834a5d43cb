#pragma once
// Zip archives on disk as ROM collections keep them. A ROM inside one has the path of the archive
// taken as a folder: "ARCHIVE/MEMBER" (the platform's separator after the archive, the member
// name as the archive stores it). Such a path cannot be mistaken for a file: where a prefix of a
// path is a regular file, nothing can lie below it, so the one prefix that is a ".zip" file is
// the archive and the rest is the member. The settings file holds the path as any other.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/zip_archive.h"
#include "platform/file_system.h"

namespace tolvik {

struct ArchiveMemberPath {
    std::string archive;
    std::string member;  // with the separators of the path, as given
};

// The archive and the member `path` reaches into, or none when no prefix of it is a ".zip" file.
std::optional<ArchiveMemberPath> splitArchiveMemberPath(const std::string& path);

// An archive open for reading, its central directory read. Messages name the archive's path.
class ArchiveFile {
  public:
    // False, with `error` saying why, when the file cannot be opened or is no readable archive.
    bool open(const std::string& path);
    const std::string& error() const { return error_; }
    const ZipListing& listing() const { return listing_; }
    // The member's bytes, checked; a refusal names the archive and the member.
    ZipData read(const ZipMember& member, ZipInflater inflater = ZipInflater::Fastest) const;
    // The member stored under `name` ('\\' matching '/'), read; refused when there is none.
    ZipData read(std::string_view name) const;

  private:
    class Source;
    std::string path_;
    std::string error_;
    std::shared_ptr<Source> source_;
    ZipListing listing_;
};

// The bytes of the ROM at `path` when it reaches into an archive; none when it does not.
std::optional<ZipData> readArchivedRom(const std::string& path);

}  // namespace tolvik

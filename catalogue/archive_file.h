#pragma once
// Zip archives on disk as ROM collections keep them. A ROM inside one is reached through the
// archive: by its place in the central directory, checked against its name, never by a path.

#include <memory>
#include <string>
#include <string_view>

#include "catalogue/game_record.h"
#include "catalogue/zip_archive.h"
#include "platform/file_system.h"

namespace tolvik {

// An archive open for reading, its central directory read. Messages name the archive's path.
class ArchiveFile {
  public:
    // False, with `error` saying why, when the file cannot be opened or is no readable archive.
    bool open(const std::string& path);
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    const ZipListing& listing() const { return listing_; }
    // The member's bytes, checked; a refusal names the archive and the member.
    ZipData read(const ZipMember& member, ZipInflater inflater = ZipInflater::Fastest) const;
    // The member at `ref.index`, which must still bear `ref.name`: an archive replaced since the
    // row was made is not read as another game.
    ZipData read(const ArchiveMemberRef& ref) const;

  private:
    class Source;
    std::string path_;
    std::string error_;
    std::shared_ptr<Source> source_;
    ZipListing listing_;
};

}  // namespace tolvik

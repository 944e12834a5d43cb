#pragma once
// Where a ROM's bytes come from: a file, or one member of a zip archive, read from the archive
// and never looked up as a path. The settings file keeps a row as text (the file's path, or the
// archive's path, a separator and the member's name); that text is taken apart once, here, into a
// typed source.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/archive_file.h"
#include "catalogue/game_record.h"
#include "image/image_writer.h"

namespace tolvik {

struct RomSource {
    std::string path;  // the ROM file, or the archive that holds it
    std::optional<ArchiveMemberRef> member;
};

// The source of a row's entry.
RomSource sourceOf(const RomEntry& entry);

// A stored text that reaches into an archive: the archive's path and the member's name as the
// archive stores it ('/' between its folders).
struct StoredMember {
    std::string archive;
    std::string memberName;
};
// The first prefix of `text` that ends in ".zip" right before a separator and that
// `isArchiveFile` takes for an archive; the rest is the member's name. None for a text that
// names a plain file. (Where a prefix of a path is a regular file nothing can lie below it, so
// no plain file's path is mistaken for a member's.)
std::optional<StoredMember> splitStoredText(std::string_view text,
                                            const std::function<bool(const std::string&)>& isArchiveFile);
// The same, asking the file system which prefix is a regular file.
std::optional<StoredMember> splitStoredText(std::string_view text);

// The member a stored name stands for: the `occurrence`-th (from 0) member stored under that name,
// '\' matching '/', so that a list holding two members of one name gets both back in order.
std::optional<ArchiveMemberRef> findStoredMember(const ZipListing& listing, std::string_view memberName,
                                                 std::size_t occurrence = 0);

// Reads sources for a build, one after the other. Members of one archive in a row are read through
// one open archive; at most one member's bytes are held at a time, by the caller's buffer.
class SourceReader {
  public:
    // The ROM in `rom` (see loadRom): Skipped, with `reason` saying why, when it does not open
    // or, for a member, does not read back as it was.
    LoadedRom load(const RomSource& source, BodyBuffer& rom, std::string& reason);

  private:
    std::optional<ArchiveFile> archive_;
};

}  // namespace tolvik

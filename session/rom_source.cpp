/*
 * Turns a row, or the text stored for one, into a source and reads that source's bytes into the
 * caller's buffer. A stored text is first split into an archive's path and a member's name, and
 * the name is then matched against the archive's listing to get the reference that a read needs.
 * Reads go straight to a file or through an archive kept open between calls, so rows grouped by
 * archive cost fewer opens.
 */
#include "session/rom_source.h"

#include <algorithm>

#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace tolvik {

RomSource sourceOf(const RomEntry& entry) {
    if (entry.member) {
        return {entry.directory ? *entry.directory : std::string(), entry.member};
    }
    return {romPath(entry), std::nullopt};
}

std::optional<StoredMember> splitStoredText(std::string_view text,
                                            const std::function<bool(const std::string&)>& isArchiveFile) {
    // The bound leaves out a separator at the very end, so the member's name is never empty. With
    // "/d/a.zip/x/b.smc" the split falls at index 8 and gives "/d/a.zip" and "x/b.smc".
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (!isPathSeparator(text[i]) || !hasZipExtension(text.substr(0, i))) {
            continue;
        }
        std::string archive(text.substr(0, i));
        if (isArchiveFile(archive)) {
            std::string member(text.substr(i + 1));
            // The member's folders were joined with the native separator; the archive has '/'.
            std::replace(member.begin(), member.end(), kPathSeparator, '/');
            return StoredMember{std::move(archive), std::move(member)};
        }
    }
    return std::nullopt;
}

std::optional<StoredMember> splitStoredText(std::string_view text) {
    return splitStoredText(text, [](const std::string& prefix) {
        const auto info = queryFile(prefix);
        return info && info->kind == FileKind::Regular;
    });
}

std::optional<ArchiveMemberRef> findStoredMember(const ZipListing& listing, std::string_view memberName,
                                                 std::size_t occurrence) {
    const auto matches = [memberName](const std::string& name) {
        return name.size() == memberName.size() &&
               std::equal(memberName.begin(), memberName.end(), name.begin(),
                          [](char a, char b) { return a == b || (a == '\\' && b == '/'); });
    };
    for (std::size_t i = 0; i < listing.members.size(); ++i) {
        const ZipMember& member = listing.members[i];
        // The count is tested last, so it goes down only on a match: occurrence 1 passes over the
        // first match and takes the second.
        if (!member.isFolder() && matches(member.name) && occurrence-- == 0) {
            return ArchiveMemberRef{i, member.name};
        }
    }
    return std::nullopt;
}

LoadedRom SourceReader::load(const RomSource& source, BodyBuffer& rom, std::string& reason) {
    if (!source.member) {
        const LoadedRom loaded = loadRom(source.path, rom);
        if (loaded.outcome == BlockOutcome::Skipped) {
            reason = source.path + ": " + std::string(describeLastFileError());
        }
        return loaded;
    }
    if (!archive_ || archive_->path() != source.path) {
        archive_.emplace();
        if (!archive_->open(source.path)) {
            reason = archive_->error();
            // Dropped after a failed open, so that the next row of the same archive tries to open
            // it again.
            archive_.reset();
            return {BlockOutcome::Skipped, 0};
        }
    }
    ZipData data = archive_->read(*source.member);
    if (!data.ok) {
        reason = std::move(data.error);
        return {BlockOutcome::Skipped, 0};
    }
    return takeRom(std::move(data.bytes), rom);
}

}  // namespace tolvik

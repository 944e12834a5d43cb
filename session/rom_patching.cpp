/*
 * Reads a patch from a file or an archive member and applies it to a ROM's bytes, either to make a
 * new row or to make a row's patched body again. patchedRow records in the entry where the patch
 * came from, the copier header size and the resulting CRC. repatchRom repeats the work from that
 * record and accepts only a body with the same CRC. Both go through readPatch and applyPatchToRom,
 * and pass a refusal on as text that names the patch.
 */
#include "session/rom_patching.h"

#include <memory>
#include <utility>

#include "catalogue/archive_file.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "session/patch_application.h"
#include "session/patch_format.h"

namespace tolvik {

namespace {

std::string tooLargeToBePatch(uint64_t size) {
    return "it is " + std::to_string(size) + " bytes, too large to be a patch of a ROM a compilation holds";
}

PatchRead readPatchFile(const PatchSource& source, const std::string& name) {
    PatchRead read;
    FileInfo info;
    const InputFile file = openRegularFile(source.path, &info);
    if (!file) {
        read.failure = name + ": " + std::string(describeLastFileError());
        return read;
    }
    // Tested before the buffer is sized, so an oversized file costs no memory.
    if (info.size > kMaxPatchFileSize) {
        read.failure = name + ": " + tooLargeToBePatch(info.size);
        return read;
    }
    read.bytes.resize(static_cast<std::size_t>(info.size));
    std::size_t at = 0;
    while (at < read.bytes.size()) {
        // One read may give fewer bytes than asked for, so the loop goes on from where it got to.
        // A failure or zero bytes ends it; otherwise a file that shrank would keep it turning
        // forever.
        const auto got = file.readAt(at, read.bytes.data() + at, read.bytes.size() - at);
        if (!got || *got == 0) {
            break;
        }
        at += *got;
    }
    // A file that shrank since it was measured is read as it now is; the patch's own checks
    // refuse it if it is cut.
    read.bytes.resize(at);
    return read;
}

// Needs source.member to be set; readPatch calls it only then.
PatchRead readPatchMember(const PatchSource& source, const std::string& name) {
    PatchRead read;
    ArchiveFile archive;
    if (!archive.open(source.path)) {
        read.failure = name + ": " + archive.error();
        return read;
    }
    const auto& members = archive.listing().members;
    // The size in the listing is checked before the member is read. The index comes from outside
    // this archive object, so it is held against the listing first; one past its end skips the
    // size check and is left to read() below to answer.
    if (source.member->index < members.size() && members[source.member->index].size > kMaxPatchFileSize) {
        read.failure = name + ": " + tooLargeToBePatch(members[source.member->index].size);
        return read;
    }
    ZipData data = archive.read(*source.member);
    if (!data.ok) {
        read.failure = name + ": " + data.error;
        return read;
    }
    read.bytes = std::move(data.bytes);
    return read;
}

// Cuts twice: after the last '/', then after whatever lastSeparator finds in the rest.
// "hacks/Game.ips" becomes "Game.ips", and a name without separators comes back whole.
std::string ownName(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    std::string_view own = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t separator = lastSeparator(own);
    return std::string(separator == std::string_view::npos ? own : own.substr(separator + 1));
}

}  // namespace

std::string PatchSource::fileName() const {
    // For a patch in an archive the member's name is used, not the archive's, so notes and
    // failures name the patch itself.
    return ownName(member ? std::string_view(member->name) : std::string_view(path));
}

PatchSource sourceOf(const RomPatch& patch) {
    // Filled by position, so this order must follow the order of PatchSource's fields.
    return {patch.path, patch.member, patch.given, patch.shown};
}

PatchRead readPatch(const PatchSource& source) {
    const std::string name = source.fileName();
    return source.member ? readPatchMember(source, name) : readPatchFile(source, name);
}

PatchedRow patchedRow(GameDatabase& database, const RomEntry& base, std::span<const uint8_t> rom,
                      const RomInspection& inspection, const PatchSource& source) {
    PatchedRow row;
    PatchRead patch = readPatch(source);
    if (!patch.failure.empty()) {
        row.failure = std::move(patch.failure);
        return row;
    }
    const std::string name = source.fileName();
    PatchedRom patched = applyPatchToRom(name, patch.bytes, rom, inspection.header.headerSize);
    patch.bytes = {};
    if (!patched.ok()) {
        row.failure = std::move(patched.failure);
        return row;
    }
    // The row keeps the base's directory and file name, but it is identified from the patched
    // body, which no longer has a copier header in front.
    row.made =
        entryFromInspection(database, base.directory, base.fileName, inspectBodyBytes(patched.body), name);
    RomEntry& entry = row.made.entry;
    entry.member = base.member;
    // Everything repatchRom needs later goes in here, and the record is complete before the entry
    // takes it over.
    auto applied = std::make_shared<RomPatch>();
    applied->path = source.path;
    applied->member = source.member;
    applied->fileName = name;
    // A source without a text of its own to show falls back to its path.
    applied->shown = source.shown.empty() ? source.path : source.shown;
    applied->format = std::string(patchFormatName(patched.format));
    applied->given = source.given;
    // The size found in the unpatched file, not the patched one: repatchRom has to cut the same
    // header off the same bytes to arrive at the same body.
    applied->romHeaderSize = inspection.header.headerSize;
    applied->sourceCrc = patched.sourceCrc;
    applied->targetCrc = patched.targetCrc;
    applied->note = std::move(patched.note);
    entry.patch = std::move(applied);
    return row;
}

// The entry must have a patch, as the pointer is followed without a test. Each Skipped returned
// from here comes with `reason` filled in.
LoadedRom repatchRom(const RomEntry& entry, BodyBuffer& rom, const LoadedRom& loaded, std::string& reason) {
    const RomPatch& applied = *entry.patch;
    PatchRead patch = readPatch(sourceOf(applied));
    if (!patch.failure.empty()) {
        reason = std::move(patch.failure);
        return {BlockOutcome::Skipped, 0};
    }
    // Uses the recorded header size, so the body starts where it did when the row was added. With
    // 512, the first 512 bytes of the loaded file are left out of it.
    PatchedRom patched =
        applyPatchToRom(applied.fileName, patch.bytes, loaded.bytes(rom), applied.romHeaderSize);
    patch.bytes = {};
    if (!patched.ok()) {
        reason = std::move(patched.failure);
        return {BlockOutcome::Skipped, 0};
    }
    // This catches what the patch alone may not. An IPS patch carries no CRC of its source, so it
    // would go onto a changed ROM without complaint; the recorded CRC of the result shows the
    // difference, whichever of the two files changed.
    if (patched.targetCrc != applied.targetCrc) {
        reason = applied.fileName +
                 ": the ROM or the patch changed since the row was added (the patched ROM's CRC is " +
                 crcText(patched.targetCrc) + ", not " + crcText(applied.targetCrc) + ")";
        return {BlockOutcome::Skipped, 0};
    }
    // The ROM goes before the patched body is taken in: one of each at a time, briefly.
    rom.bytes = {};
    return takeRom(std::move(patched.body), rom);
}

}  // namespace tolvik

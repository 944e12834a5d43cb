#pragma once
// Patch files applied to the ROMs of rows: read from a file or from a member of a zip archive,
// applied to the ROM as it is added, and applied again each time a build reads the ROM for its
// block (nothing of the patched body is kept in between, so a list of patched games costs no
// memory for them).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/game_database.h"
#include "catalogue/game_record.h"
#include "catalogue/rom_entry_maker.h"
#include "catalogue/rom_identification.h"
#include "image/image_writer.h"

namespace tolvik {

// No patch of a ROM a compilation can hold is near this large; a larger file is no patch of one.
inline constexpr uint64_t kMaxPatchFileSize = uint64_t{64} << 20;

// Where a patch's bytes are.
struct PatchSource {
    std::string path;                        // the patch file, or the zip archive that holds it
    std::optional<ArchiveMemberRef> member;  // the patch's member of that archive
    bool given = false;                      // given with the ROM rather than found beside it
    std::string shown;                       // as messages and listings name it; empty: its path

    // Its own name, no folders: how notes and messages name it, and a new game's name.
    std::string fileName() const;
};

// The source of the patch an entry was made with.
PatchSource sourceOf(const RomPatch& patch);

struct PatchRead {
    std::vector<uint8_t> bytes;
    std::string failure;  // "NAME: why"; empty when read
};
PatchRead readPatch(const PatchSource& source);

struct PatchedRow {
    MadeEntry made;       // the patched body's entry, when `failure` is empty
    std::string failure;  // "NAME: why", the patch named by its file name
    bool ok() const { return failure.empty(); }
};

// The entry of `base`'s ROM (its folder, name and member) with the patch applied: `rom` is the ROM
// file's bytes and `inspection` what they were identified as. The game is the patched body: its
// CRC is looked up, or a new record with its flags and the patch's name is stored. Nothing is
// stored when the patch is refused.
PatchedRow patchedRow(GameDatabase& database, const RomEntry& base, std::span<const uint8_t> rom,
                      const RomInspection& inspection, const PatchSource& source);

// For a build: `rom` holds the entry's ROM as read (`loaded`); it is replaced by the patched
// body. Skipped, with `reason` saying why, when the patch cannot be read or no longer makes the
// game the row was added as.
LoadedRom repatchRom(const RomEntry& entry, BodyBuffer& rom, const LoadedRom& loaded, std::string& reason);

}  // namespace tolvik

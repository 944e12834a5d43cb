#include "session/add_roms.h"

#include <algorithm>
#include <map>
#include <utility>

#include "catalogue/archive_file.h"
#include "catalogue/parallel_work.h"
#include "catalogue/rom_entry_maker.h"
#include "catalogue/rom_identification.h"
#include "catalogue/zip_archive.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "session/patch_convention.h"
#include "session/patch_format.h"
#include "session/rom_patching.h"
#include "session/rom_source.h"

namespace tolvik {

AddItem AddItem::chosen(std::shared_ptr<const std::string> directory, std::string fileName) {
    AddItem item;
    item.directory = std::move(directory);
    item.fileName = std::move(fileName);
    return item;
}

AddItem AddItem::remembered(std::string storedText) {
    AddItem item;
    item.fileName = std::move(storedText);
    item.stored = true;
    return item;
}

namespace {

// One file or archive to read, found from the items before anything is read.
struct Candidate {
    enum class Kind { Rom, Archive, StoredMember };
    Kind kind = Kind::Rom;
    std::shared_ptr<const std::string> directory;
    std::string fileName;
    std::string path;
    std::string shown;
    std::string memberName;  // StoredMember: the name to find, and which of that name
    std::size_t occurrence = 0;
    std::string shownArchive;  // StoredMember: the archive as messages name it
    std::string patch;         // a patch file given with the item
    std::string patchShown;
};

struct Finder {
    std::vector<Candidate> candidates;
    std::vector<std::string>& refusals;
    std::map<std::pair<std::string, std::string>, std::size_t> storedSeen;
    std::string patch;  // the item's given patch, for each candidate it makes
    std::string patchShown;

    void refuse(const std::string& shown, std::string_view why) {
        refusals.push_back(shown + ": " + std::string(why));
    }

    void file(std::shared_ptr<const std::string> directory, std::string fileName, std::string path,
              std::string shown) {
        Candidate candidate;
        candidate.kind = hasZipExtension(fileName) ? Candidate::Kind::Archive : Candidate::Kind::Rom;
        candidate.directory = std::move(directory);
        candidate.fileName = std::move(fileName);
        candidate.path = std::move(path);
        candidate.shown = std::move(shown);
        candidate.patch = patch;
        candidate.patchShown = patchShown;
        candidates.push_back(std::move(candidate));
    }

    // A path the user gave, whatever it names.
    void given(const std::shared_ptr<const std::string>& directory, const std::string& fileName,
               const std::string& shownAs) {
        std::string path = joinPath(directory ? std::string_view(*directory) : std::string_view(), fileName);
        std::string shown = shownAs.empty() ? path : shownAs;
        const auto info = queryFile(path);
        if (!info) {
            refuse(shown, describeLastFileError());
        } else if (info->kind == FileKind::Missing) {
            // No file of that name: it may be a member named as the list stores it, ARCHIVE/MEMBER.
            if (!member(path, shown)) {
                refuse(shown, describeFileError(FileError::NotFound));
            }
        } else if (info->kind == FileKind::Folder) {
            if (!patch.empty()) {
                refuse(shown, "a folder, and a patch goes with one ROM");
                return;
            }
            folder(path, shown);
        } else {
            // Not only a regular file: what else it is (a FIFO, a device, a file another program
            // holds where that hides its kind) the open tells, with the cause.
            file(directory, fileName, std::move(path), std::move(shown));
        }
    }

    void folder(const std::string& path, const std::string& shown) {
        std::vector<std::string> names = folderNames(path);
        std::sort(names.begin(), names.end());  // byte order: char_traits<char> compares unsigned
        const auto directory = std::make_shared<const std::string>(path);
        std::vector<std::string> subfolders;
        for (const std::string& name : names) {
            const std::string child = joinPath(path, name);
            const std::string childShown = joinPath(shown, name);
            const auto info = queryFile(child);
            if (!info) {
                refuse(childShown, describeLastFileError());
            } else if (info->kind == FileKind::Folder) {
                if (isSymbolicLink(child)) {
                    refuse(childShown, "a link to a folder, which is not followed");
                } else {
                    subfolders.push_back(name);
                }
            } else if (info->kind == FileKind::Missing) {
                refuse(childShown, describeFileError(FileError::NotFound));
            } else if (info->kind == FileKind::Other) {
                refuse(childShown, describeFileError(FileError::NotAFile));
            } else if (hasRomExtension(name) || hasZipExtension(name)) {
                file(directory, name, child, childShown);
            } else if (patchFormatOfName(name)) {
                // A patch is no ROM, and no mistake: it goes with the ROM of its name.
            } else {
                refuse(childShown, "not a SNES ROM or zip archive by its name");
            }
        }
        for (const std::string& name : subfolders) {
            folder(joinPath(path, name), joinPath(shown, name));
        }
    }

    // A text of the form ARCHIVE/MEMBER, taken apart once; false for any other.
    bool member(const std::string& text, const std::string& shown) {
        auto member = splitStoredText(text);
        if (!member) {
            return false;
        }
        Candidate candidate;
        candidate.kind = Candidate::Kind::StoredMember;
        candidate.directory = std::make_shared<const std::string>(member->archive);
        candidate.path = member->archive;
        candidate.shown = shown;
        // The shown text ends in the member's part as the path does.
        const std::size_t memberPart = text.size() - member->archive.size();
        candidate.shownArchive =
            shown.size() > memberPart ? shown.substr(0, shown.size() - memberPart) : member->archive;
        candidate.occurrence = storedSeen[{member->archive, member->memberName}]++;
        candidate.memberName = std::move(member->memberName);
        candidate.patch = patch;
        candidate.patchShown = patchShown;
        candidates.push_back(std::move(candidate));
        return true;
    }

    void stored(const std::string& text) {
        if (member(text, text)) {
            return;
        }
        // A value without a separator, or ending in one, names no file. Each value gets its own
        // directory string.
        const std::size_t separator = lastSeparator(text);
        if (separator == std::string::npos || separator + 1 == text.size()) {
            return;
        }
        given(std::make_shared<const std::string>(text.substr(0, separator)), text.substr(separator + 1),
              text);
    }
};

// A message of the archive layer, which names the archive by its path, naming it as shown.
std::string renamed(std::string message, const std::string& path, const std::string& shown) {
    if (message.compare(0, path.size(), path) == 0) {
        message.replace(0, path.size(), shown);
    }
    return message;
}

RecordOrigin originOf(const MadeEntry& made, NewGames& newGames) {
    if (!made.known) {
        newGames.insert(made.entry.record.crc);
        return RecordOrigin::New;
    }
    return newGames.contains(made.entry.record.crc) ? RecordOrigin::EarlierRow : RecordOrigin::Database;
}

// A ROM file opened and inspected ahead of its turn, on another thread: everything the add takes
// from it before the database has a say.
struct ReadAhead {
    bool opened = false;
    std::string why;  // when it did not open, in the words the add uses
    RomInspection inspection;
};

ReadAhead readAhead(const Candidate& candidate) {
    ReadAhead read;
    FileInfo info;
    const InputFile file = openRegularFile(candidate.path, &info);
    if (!file) {
        read.why = describeLastFileError();  // this thread's
        return read;
    }
    read.opened = true;
    read.inspection = inspectRom(file, info.size);
    return read;
}

class Adder {
  public:
    Adder(GameDatabase& database, const AddOptions& options, AddOutcome& outcome)
        : database_(database), options_(options), outcome_(outcome) {}

    // `ahead`: the ROM file of the candidate, already read.
    void add(const Candidate& candidate, const ReadAhead* ahead = nullptr) {
        switch (candidate.kind) {
            case Candidate::Kind::Rom:
                if (ahead) {
                    romReadAhead(candidate, *ahead);
                } else {
                    rom(candidate);
                }
                break;
            case Candidate::Kind::Archive:
                archive(candidate);
                break;
            case Candidate::Kind::StoredMember:
                storedMember(candidate);
                break;
        }
    }

  private:
    void refuse(std::string message) { outcome_.refusals.push_back(std::move(message)); }

    // The patch of a ROM: the one given with it, else the one beside it among `names` (the files of
    // its folder, or the members of its archive), which `where` turns into a source.
    template <typename Where>
    std::optional<PatchSource> patchFor(const Candidate& candidate, std::string_view romName,
                                        std::span<const std::string> names, Where where, std::string& note) {
        if (!candidate.patch.empty()) {
            return PatchSource{candidate.patch, std::nullopt, true, candidate.patchShown};
        }
        if (!options_.patchesBeside) {
            return std::nullopt;
        }
        const ConventionChoice choice = conventionPatch(romName, names);
        if (!choice.chosen) {
            return std::nullopt;
        }
        note = choice.note();
        PatchSource source = where(choice.chosen->name);
        source.shown = besideShown(candidate, choice.chosen->name);
        return source;
    }

    // A patch beside a ROM is shown as the ROM is: in its folder, or in its archive.
    static std::string besideShown(const Candidate& candidate, std::string name) {
        if (candidate.kind == Candidate::Kind::Rom) {
            const std::size_t separator = lastSeparator(candidate.shown);
            return separator == std::string::npos ? name
                                                  : joinPath(candidate.shown.substr(0, separator), name);
        }
        std::replace(name.begin(), name.end(), '/', kPathSeparator);
        return joinPath(archiveShown(candidate), name);
    }

    const std::vector<std::string>& namesIn(const std::string& folder) {
        auto found = folderNames_.find(folder);
        if (found == folderNames_.end()) {
            found = folderNames_.emplace(folder, folderNames(folder)).first;
        }
        return found->second;
    }

    // A ROM with its patch: the patched game, or, when a patch found beside it fails, the ROM as it
    // is with a note and a warning. A given patch that fails refuses the ROM.
    void patched(const RomEntry& base, std::span<const uint8_t> rom, const PatchSource& source,
                 std::string note, std::string shown) {
        const RomInspection inspection = inspectRomBytes(rom);
        PatchedRow row = patchedRow(database_, base, rom, inspection, source);
        if (row.ok()) {
            row.made.entry.patchNote = std::move(note);
            push(std::move(row.made), std::move(shown));
            return;
        }
        if (source.given) {
            refuse(shown + ": " + row.failure);
            outcome_.givenPatchRefused = true;
            return;
        }
        outcome_.warnings.push_back(shown + ": " + row.failure + "; the ROM was added without it");
        MadeEntry made = entryFromInspection(database_, base.directory, base.fileName, inspection);
        made.entry.member = base.member;
        made.entry.patchNote = row.failure + " (not applied)";
        push(std::move(made), std::move(shown));
    }

    void push(MadeEntry made, std::string shown) {
        AddedRom row;
        row.origin = originOf(made, newGames_);
        row.roundedSize = made.roundedSize;
        row.entry = std::move(made.entry);
        row.shown = std::move(shown);
        outcome_.rows.push_back(std::move(row));
    }

    AddedRom& planned(const std::shared_ptr<const std::string>& directory, std::string fileName, int64_t size,
                      std::optional<ArchiveMemberRef> member, std::string shown) {
        AddedRom row;
        row.entry.directory = directory;
        row.entry.fileName = std::move(fileName);
        row.entry.member = std::move(member);
        row.roundedSize = size;
        row.inspected = false;
        row.shown = std::move(shown);
        return outcome_.rows.emplace_back(std::move(row));
    }

    bool mayKeepOpen() {
        if (keptOpen_ >= options_.keepOpen) {
            return false;
        }
        ++keptOpen_;
        return true;
    }

    // The file stays open for its block while the budget lets it; else it is read now and held
    // while there is room, so its block needs no second open either.
    void keep(AddedRom& row, InputFile& file, uint64_t size) {
        auto measured = std::make_shared<MeasuredRom>();
        measured->size = size;
        if (mayKeepOpen()) {
            measured->file = std::move(file);
        } else if (held_ + row.roundedSize <= options_.holdUpTo) {
            std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
            // A file that fails to read now is read again for its block, as one that was not held.
            const auto got =
                bytes.empty() ? std::optional<std::size_t>(0) : file.readAt(0, bytes.data(), bytes.size());
            if (!got) {
                return;
            }
            bytes.resize(*got);  // as much as a file that shrank meanwhile still holds
            held_ += row.roundedSize;
            measured->held = true;
            measured->bytes = std::move(bytes);
        } else {
            return;
        }
        row.measured = std::move(measured);
    }

    // The patch of a ROM file: the one given with it, or the one beside it in its folder.
    std::optional<PatchSource> filePatch(const Candidate& candidate, std::string& note) {
        const std::string folder = candidate.directory ? *candidate.directory : std::string();
        return patchFor(
            candidate, candidate.fileName, namesIn(folder.empty() ? std::string(".") : folder),
            [&folder](const std::string& name) {
                return PatchSource{joinPath(folder, name), std::nullopt, false, {}};
            },
            note);
    }

    // A ROM file with its patch: read whole, then patched.
    void patchedFile(const Candidate& candidate, const PatchSource& patch, std::string note) {
        BodyBuffer buffer;
        const LoadedRom loaded = loadRom(candidate.path, buffer);
        if (loaded.outcome != BlockOutcome::Written) {
            refuse(candidate.shown + ": " + std::string(describeLastFileError()));
            return;
        }
        RomEntry base;
        base.directory = candidate.directory;
        base.fileName = candidate.fileName;
        patched(base, loaded.bytes(buffer), patch, std::move(note), candidate.shown);
    }

    void romReadAhead(const Candidate& candidate, const ReadAhead& read) {
        if (!read.opened) {
            refuse(candidate.shown + ": " + read.why);
            return;
        }
        // The read ahead has the ROM's CRC, not its bytes, which the patch needs.
        std::string note;
        if (const auto patch = filePatch(candidate, note)) {
            patchedFile(candidate, *patch, std::move(note));
            return;
        }
        push(entryFromInspection(database_, candidate.directory, candidate.fileName, read.inspection),
             candidate.shown);
    }

    void rom(const Candidate& candidate) {
        FileInfo info;
        InputFile file = openRegularFile(candidate.path, &info);
        if (!file) {
            refuse(candidate.shown + ": " + std::string(describeLastFileError()));
            return;
        }
        std::string note;
        if (const auto patch = filePatch(candidate, note)) {
            patchedFile(candidate, *patch, std::move(note));
            return;
        }
        if (!options_.inspect) {
            AddedRom& row = planned(candidate.directory, candidate.fileName, roundedSize(info.size),
                                    std::nullopt, candidate.shown);
            row.identity = info.identity;
            keep(row, file, info.size);
            return;
        }
        push(entryFromInspection(database_, candidate.directory, candidate.fileName,
                                 inspectRom(file, info.size)),
             candidate.shown);
    }

    static const std::string& archiveShown(const Candidate& candidate) {
        return candidate.kind == Candidate::Kind::StoredMember ? candidate.shownArchive : candidate.shown;
    }

    bool open(ArchiveFile& archive, const Candidate& candidate) {
        if (!archive.open(candidate.path)) {
            refuse(renamed(archive.error(), candidate.path, archiveShown(candidate)));
            return false;
        }
        return true;
    }

    // One member: inflated alone and let go before the next, or only measured (its archive kept
    // open for its block when `kept` is given).
    void member(const ArchiveFile& archive, const Candidate& candidate,
                const std::shared_ptr<const std::string>& folder, const ArchiveMemberRef& ref,
                std::string shown, const std::shared_ptr<const ArchiveFile>& kept = nullptr) {
        const ZipMember& zipped = archive.listing().members[ref.index];
        // The member's folders are joined like a path's, so the stored text reads back as it was.
        std::string fileName = zipped.name;
        std::replace(fileName.begin(), fileName.end(), '/', kPathSeparator);
        std::vector<std::string> names;
        names.reserve(archive.listing().members.size());
        for (const ZipMember& other : archive.listing().members) {
            names.push_back(other.name);
        }
        std::string note;
        const auto patch = patchFor(
            candidate, zipped.name, names,
            [&](const std::string& name) {
                const auto index =
                    static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
                return PatchSource{candidate.path, ArchiveMemberRef{index, name}, false, {}};
            },
            note);
        if (patch) {
            ZipData data = archive.read(zipped);
            if (!data.ok) {
                refuse(renamed(std::move(data.error), candidate.path, archiveShown(candidate)));
                return;
            }
            RomEntry base;
            base.directory = folder;
            base.fileName = std::move(fileName);
            base.member = ref;
            patched(base, data.bytes, *patch, std::move(note), std::move(shown));
            return;
        }
        if (!options_.inspect) {
            if (std::string problem = zipMemberProblem(zipped); !problem.empty()) {
                refuse(archiveShown(candidate) + ": " + problem);
                return;
            }
            AddedRom& row =
                planned(folder, std::move(fileName), roundedSize(zipped.size), ref, std::move(shown));
            if (kept) {
                row.measured = std::make_shared<MeasuredRom>();
                row.measured->archive = kept;
            }
            return;
        }
        ZipData data = archive.read(zipped);
        if (!data.ok) {
            refuse(renamed(std::move(data.error), candidate.path, archiveShown(candidate)));
            return;
        }
        MadeEntry made = entryFromInspection(database_, folder, fileName, inspectRomBytes(data.bytes));
        made.entry.member = ref;
        push(std::move(made), std::move(shown));
    }

    // A sizes-only add keeps the archive open for its members' blocks while the budget lets it.
    std::shared_ptr<ArchiveFile> openArchive(const Candidate& candidate) {
        auto archive = std::make_shared<ArchiveFile>();
        if (!open(*archive, candidate)) {
            return nullptr;
        }
        return archive;
    }

    std::shared_ptr<const ArchiveFile> keptArchive(const std::shared_ptr<ArchiveFile>& archive) {
        return !options_.inspect && mayKeepOpen() ? archive : nullptr;
    }

    void archive(const Candidate& candidate) {
        const std::shared_ptr<ArchiveFile> opened = openArchive(candidate);
        if (!opened) {
            return;
        }
        const ArchiveFile& archive = *opened;
        const std::vector<const ZipMember*> roms = romMembers(archive.listing());
        if (roms.empty()) {
            refuse(candidate.shown + ": holds no SNES ROM (.smc, .sfc, .swc or .fig)");
            return;
        }
        if (!candidate.patch.empty() && roms.size() > 1) {
            refuse(candidate.shown + ": holds " + std::to_string(roms.size()) +
                   " ROMs, and a patch goes with one ROM");
            return;
        }
        const auto folder = std::make_shared<const std::string>(candidate.path);
        const ZipMember* first = archive.listing().members.data();
        const auto kept = keptArchive(opened);
        for (const ZipMember* zipped : roms) {
            const ArchiveMemberRef ref{static_cast<std::size_t>(zipped - first), zipped->name};
            std::string shownName = zipped->name;
            std::replace(shownName.begin(), shownName.end(), '/', kPathSeparator);
            member(archive, candidate, folder, ref, joinPath(candidate.shown, shownName), kept);
        }
    }

    void storedMember(const Candidate& candidate) {
        const std::shared_ptr<ArchiveFile> opened = openArchive(candidate);
        if (!opened) {
            return;
        }
        const auto ref = findStoredMember(opened->listing(), candidate.memberName, candidate.occurrence);
        if (!ref) {
            refuse(candidate.shownArchive + ": holds no \"" + candidate.memberName + "\"");
            return;
        }
        member(*opened, candidate, candidate.directory, *ref, candidate.shown, keptArchive(opened));
    }

    GameDatabase& database_;
    const AddOptions& options_;
    AddOutcome& outcome_;
    NewGames newGames_;
    std::size_t keptOpen_ = 0;
    int64_t held_ = 0;
    std::map<std::string, std::vector<std::string>> folderNames_;  // listed once per add
};

}  // namespace

struct RomAdd::State {
    State(GameDatabase& database, const AddOptions& given)
        : options(given), adder(database, options, outcome) {}

    // ROM files are opened, read and CRC-ed on several threads, a batch at a time ahead of their
    // turn; the database, the rows and the messages then take them in order, as one at a time.
    // Archives and sizes-only adds stay on this thread.
    void readAheadFrom(std::size_t first) {
        const std::vector<Candidate>& candidates = finder.candidates;
        aheadFrom = first;
        aheadTo = std::min(candidates.size(), first + threads * 4);
        ahead.resize(aheadTo - aheadFrom);
        runInParallel(ahead.size(), threads, [&](std::size_t i) {
            if (candidates[aheadFrom + i].kind == Candidate::Kind::Rom) {
                ahead[i] = readAhead(candidates[aheadFrom + i]);
            }
        });
    }

    AddOptions options;
    AddOutcome outcome;
    Finder finder{{}, outcome.refusals, {}, {}, {}};
    Adder adder;
    std::size_t done = 0;
    std::size_t threads = options.inspect ? romReadingThreads() : 1;
    std::vector<ReadAhead> ahead;  // for the files from aheadFrom to aheadTo
    std::size_t aheadFrom = 0;
    std::size_t aheadTo = 0;
};

RomAdd::RomAdd(GameDatabase& database, const std::vector<AddItem>& items, const AddOptions& options)
    : state_(std::make_unique<State>(database, options)) {
    for (const AddItem& item : items) {
        state_->finder.patch = item.patch;
        state_->finder.patchShown = item.patchShownAs;
        if (item.stored) {
            state_->finder.stored(item.fileName);
        } else {
            state_->finder.given(item.directory, item.fileName, item.shownAs);
        }
    }
}

RomAdd::~RomAdd() = default;

int RomAdd::total() const {
    return static_cast<int>(state_->finder.candidates.size());
}

int RomAdd::done() const {
    return static_cast<int>(state_->done);
}

const std::string& RomAdd::path(int index) const {
    return state_->finder.candidates.at(static_cast<std::size_t>(index)).path;
}

const std::string& RomAdd::name(int index) const {
    const Candidate& candidate = state_->finder.candidates.at(static_cast<std::size_t>(index));
    return candidate.kind == Candidate::Kind::StoredMember ? candidate.memberName : candidate.fileName;
}

void RomAdd::next() {
    State& state = *state_;
    const std::size_t i = state.done;
    if (i >= state.finder.candidates.size()) {
        return;
    }
    const Candidate& candidate = state.finder.candidates[i];
    const bool readAhead = state.threads > 1 && candidate.kind == Candidate::Kind::Rom;
    if (readAhead && i >= state.aheadTo) {
        state.readAheadFrom(i);
    }
    state.adder.add(candidate, readAhead ? &state.ahead[i - state.aheadFrom] : nullptr);
    ++state.done;
}

AddOutcome& RomAdd::outcome() {
    return state_->outcome;
}

AddOutcome addRoms(GameDatabase& database, const std::vector<AddItem>& items, const AddOptions& options) {
    RomAdd add(database, items, options);
    for (int i = 0; i < add.total(); ++i) {
        if (options.progress && !options.progress(i, add.total(), add.name(i))) {
            add.outcome().stopped = true;
            break;
        }
        add.next();
    }
    return std::move(add.outcome());
}

AddedRom inspectAddedRom(GameDatabase& database, const AddedRom& planned, std::span<const uint8_t> rom,
                         NewGames& newGames) {
    // A patched row's bytes, as its build reads them, are the patched body.
    const RomPatch* patch = planned.entry.patch.get();
    MadeEntry made = entryFromInspection(database, planned.entry.directory, planned.entry.fileName,
                                         patch ? inspectBodyBytes(rom) : inspectRomBytes(rom),
                                         patch ? std::string_view(patch->fileName) : std::string_view());
    made.entry.member = planned.entry.member;
    made.entry.patch = planned.entry.patch;
    made.entry.patchNote = planned.entry.patchNote;
    AddedRom row;
    row.origin = originOf(made, newGames);
    row.roundedSize = made.roundedSize;
    row.entry = std::move(made.entry);
    row.shown = planned.shown;
    return row;
}

}  // namespace tolvik

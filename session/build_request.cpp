#include "session/build_request.h"

#include <optional>
#include <set>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "session/rom_source.h"

namespace tolvik {

namespace {

// Where a path lands once its links are followed: an existing file's identity, or for one that does
// not exist yet its folder's identity and its name. None when neither can be told (a folder, a
// device, a folder that is not there): no image can be written in place of such a thing anyway.
struct Spot {
    bool exists = false;
    FileIdentity identity;  // the file's, or its folder's when it does not exist
    std::string name;
};

std::optional<Spot> spotOf(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    const std::string target = finalTarget(path);
    const auto info = queryFile(target);
    if (info && info->kind == FileKind::Regular) {
        return Spot{true, info->identity, {}};
    }
    if (!info || info->kind != FileKind::Missing) {
        return std::nullopt;
    }
    const auto folder = queryFile(folderPart(target));
    if (!folder || folder->kind != FileKind::Folder) {
        return std::nullopt;
    }
    return Spot{false, folder->identity, std::string(namePart(target))};
}

bool samePlace(const Spot& a, const Spot& b) {
    return a.exists == b.exists && a.identity == b.identity && (a.exists || sameFileName(a.name, b.name));
}

}  // namespace

std::vector<BuildFile> filesOf(const BuildRequest& request) {
    std::vector<BuildFile> files;
    std::set<std::string> archives;
    for (std::size_t i = 0; i < request.rows.size(); ++i) {
        const RomSource source = sourceOf(*request.rows[i]);
        // A file the add opened is known by its identity already.
        const bool known = i < request.rowFiles.size() && request.rowFiles[i];
        if (!source.member && !known) {
            files.push_back({"the ROM", source.path});
        } else if (archives.insert(source.path).second) {
            files.push_back({"the archive of the ROM", source.path});
        }
        // A patch is read again for its row's block, as the ROM is.
        if (const RomPatch* patch = request.rows[i]->patch.get()) {
            if (!patch->member) {
                files.push_back({"the patch of the ROM", patch->path});
            } else if (archives.insert(patch->path).second) {
                files.push_back({"the archive of the patch", patch->path});
            }
        }
    }
    files.push_back({"the game database", request.databasePath});
    files.push_back({"the emulator image", request.emulatorImagePath});
    files.push_back({"the settings file", request.settingsPath});
    return files;
}

std::string outputRefusal(const BuildRequest& request) {
    const auto output = spotOf(request.outputPath);
    if (!output) {
        return {};
    }
    const std::string what = "Can't write the image to " + request.outputPath + ": ";
    for (std::size_t i = 0; i < request.rowFiles.size() && i < request.rows.size(); ++i) {
        if (output->exists && request.rowFiles[i] && *request.rowFiles[i] == output->identity) {
            return what + "it is the same file as the ROM " + romPath(*request.rows[i]) + ".";
        }
    }
    for (const BuildFile& file : filesOf(request)) {
        const auto spot = spotOf(file.path);
        if (!spot || !samePlace(*output, *spot)) {
            continue;
        }
        const std::string what = std::string(file.role) + " " + file.path + ".";
        return "Can't write the image to " + request.outputPath + ": " +
               (output->exists ? "it is the same file as " + what : "it would become " + what);
    }
    return {};
}

}  // namespace tolvik

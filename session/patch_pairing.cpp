/*
 * Splits the given items into patches and others, then writes the path of a patch into the item it
 * goes with. conventionPatch picks by name within a folder, and `used` keeps a patch that was
 * picked or passed over from reaching a later item. Only then is a lone leftover paired whatever
 * its name; the rest end up in loosePatches.
 */
#include "session/patch_pairing.h"

#include <algorithm>

#include "platform/path_text.h"
#include "session/patch_convention.h"
#include "session/patch_format.h"

namespace tolvik {

namespace {

// Items without a directory all get "", so they count as being in one folder.
std::string folderOf(const AddItem& item) {
    return item.directory ? *item.directory : std::string();
}

std::string pathOf(const AddItem& item) {
    return joinPath(folderOf(item), item.fileName);
}

}  // namespace

PairedItems pairPatches(const std::vector<AddItem>& chosen) {
    PairedItems paired;
    std::vector<AddItem> patches;
    // An item with `stored` set stays among the items even if its name ends like a patch's.
    for (const AddItem& item : chosen) {
        (!item.stored && patchFormatOfName(item.fileName) ? patches : paired.items).push_back(item);
    }
    std::vector<bool> used(patches.size(), false);
    // Items are served in order: given "Game.sfc", "Game.smc" and "Game.ips", the first takes the
    // patch and the second goes without.
    for (AddItem& item : paired.items) {
        std::vector<std::string> names;
        // Patches already used or in other folders are skipped, so names[k] needs indices[k] to
        // find its place in `patches`.
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < patches.size(); ++i) {
            if (!used[i] && folderOf(patches[i]) == folderOf(item)) {
                names.push_back(patches[i].fileName);
                indices.push_back(i);
            }
        }
        // The same choice as for the patches beside a ROM, among the ones given with it.
        const ConventionChoice choice = conventionPatch(item.fileName, names);
        if (!choice.chosen) {
            continue;
        }
        // The ones passed over for it are its name's too: they go with no other.
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (names[k] == choice.chosen->name) {
                item.patch = pathOf(patches[indices[k]]);
            }
            if (names[k] == choice.chosen->name ||
                std::find(choice.passedOver.begin(), choice.passedOver.end(), names[k]) !=
                    choice.passedOver.end()) {
                used[indices[k]] = true;
            }
        }
    }
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        if (!used[i]) {
            left.push_back(i);
        }
    }
    // These pointers hold only while paired.items does not grow or shrink, so no item may be added
    // from here on.
    std::vector<AddItem*> unpatched;
    for (AddItem& item : paired.items) {
        if (item.patch.empty()) {
            unpatched.push_back(&item);
        }
    }
    // There must be one item in all, not just one without a patch: with two ROMs, a leftover patch
    // stays loose. Folders are not compared here.
    if (left.size() == 1 && unpatched.size() == 1 && paired.items.size() == 1) {
        unpatched.front()->patch = pathOf(patches[left.front()]);
        left.clear();
    }
    for (const std::size_t i : left) {
        paired.loosePatches.push_back(patches[i]);
    }
    return paired;
}

}  // namespace tolvik

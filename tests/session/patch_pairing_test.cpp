// Files chosen or dropped together: which patch goes with which ROM, and which go with none.

#include "session/patch_pairing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/path_text.h"

namespace tolvik {
namespace {

// One selection of files and the split expected from it. A patch that loses to a better format for
// the same ROM shows up in neither list: in the second case Game.ips is absent from both, while
// Loose.ups, which matches no ROM, is loose.
struct Chosen {
    const char* what;
    std::vector<std::string> names;  // "folder/name"
    std::vector<std::string> items;  // each "name" or "name+patch name"
    std::vector<std::string> loose;
};

// Cuts each name at its first slash, so "a/Game.sfc" becomes folder "a" and file "Game.sfc"; a
// name without a slash would be used whole for both. Every item gets a directory string of its
// own, even within one folder, so pairing works here only if folders are compared by their text
// and not by pointer.
std::vector<AddItem> itemsOf(const std::vector<std::string>& names) {
    std::vector<AddItem> items;
    for (const std::string& name : names) {
        const std::size_t slash = name.find('/');
        items.push_back(AddItem::chosen(std::make_shared<const std::string>(name.substr(0, slash)),
                                        name.substr(slash + 1)));
    }
    return items;
}

TEST(PatchPairing, APatchGoesWithTheRomOfItsNameOrWithTheOnlyRom) {
    const std::vector<Chosen> cases = {
        {"by name, in any case",
         {"a/Game (J).sfc", "a/other.sfc", "a/GAME (j).BPS"},
         {"Game (J).sfc+GAME (j).BPS", "other.sfc"},
         {}},
        {"BPS before IPS for one ROM; the IPS goes with no other",
         {"a/Game.sfc", "a/Game.ips", "a/Game.bps", "a/Two.sfc", "a/Loose.ups"},
         {"Game.sfc+Game.bps", "Two.sfc"},
         {"Loose.ups"}},
        {"one ROM and one patch of another name",
         {"a/Game (J).sfc", "a/Game (J) [T+Eng].ups"},
         {"Game (J).sfc+Game (J) [T+Eng].ups"},
         {}},
        {"a patch in another folder goes with none",
         {"a/Game.sfc", "a/Other.sfc", "b/Game.bps"},
         {"Game.sfc", "Other.sfc"},
         {"Game.bps"}},
        {"patches alone", {"a/Game.bps"}, {}, {"Game.bps"}},
        {"a zip archive's name", {"a/set.zip", "a/set.ips"}, {"set.zip+set.ips"}, {}},
    };
    for (const Chosen& c : cases) {
        SCOPED_TRACE(c.what);
        // Pairing gives back ROMs, some now holding a patch, and the patches left without one.
        // Both are flattened to plain names below so that a failure prints readable lists.
        const PairedItems paired = pairPatches(itemsOf(c.names));
        std::vector<std::string> items;
        for (const AddItem& item : paired.items) {
            items.push_back(item.fileName);
            if (!item.patch.empty()) {
                // The patch is held as a path, while the ROM's folder and name are separate.
                // Splitting at the last separator lets the folder be checked against the ROM's and
                // the bare name be joined on with "+".
                const std::size_t separator = lastSeparator(item.patch);
                EXPECT_EQ(item.patch.substr(0, separator), *item.directory);
                items.back() += "+" + item.patch.substr(separator + 1);
            }
        }
        // The order counts too: ROMs are expected in the order in which they were chosen.
        EXPECT_EQ(items, c.items);
        std::vector<std::string> loose;
        for (const AddItem& patch : paired.loosePatches) {
            loose.push_back(patch.fileName);
        }
        EXPECT_EQ(loose, c.loose);
    }
}

}  // namespace
}  // namespace tolvik

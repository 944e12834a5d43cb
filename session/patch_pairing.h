#pragma once
// Files chosen or dropped together: the patch files among them go with their ROMs, so that picking
// "Game (J).sfc" and "Game (J) [T+Eng].bps" together adds the patched game.

#include <string>
#include <vector>

#include "session/add_roms.h"

namespace tolvik {

struct PairedItems {
    std::vector<AddItem> items;         // the others, in order, each with the patch given with it
    std::vector<AddItem> loosePatches;  // patches that went with none of them
};

// A patch (by its extension: .ips, .ups, .bps) goes with the item of its name (without the
// extension, in any case) in the same folder, BPS before UPS before IPS when it has several; when one item
// and one patch are left over, they go together whatever their names. A patch given with an item this way is
// given on purpose: if it fails, the ROM is refused.
PairedItems pairPatches(const std::vector<AddItem>& chosen);

}  // namespace tolvik

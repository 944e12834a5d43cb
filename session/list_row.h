#pragma once
// One row of the ROM list as adding a ROM makes it: the entry and what the row adds to the size
// estimate.

#include <cstdint>

#include "catalogue/game_record.h"

namespace tolvik {

struct ListRow {
    RomEntry entry;
    // The ROM file's size rounded up to a multiple of 4, copier header included; the estimate
    // grows by it and kRecordCost. Removing the row takes back the body and kRecordCost only, so a
    // headered file leaves its 512 bytes behind in the estimate.
    int64_t roundedSize = 0;
};

}  // namespace tolvik

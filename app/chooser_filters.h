#pragma once
// The Add chooser and the output chooser share one record, and with it the filter the user last
// picked. Their lists differ in length (the SNES names, "*.SMC", "*.*" against "*.GBA", "*.*"), so
// an index carried over as a number would land on another filter: the pick carries over by its
// pattern instead, and a pick the next list does not offer opens it on its first filter.

#include <string>
#include <utility>
#include <vector>

#include "framework/services.h"

namespace tolvik {

using ChooserFilters = std::vector<std::pair<std::string, std::string>>;

// The Add chooser's filter of every name SNES ROMs and their patch files go by.
inline constexpr const char* kRomsAndPatchesFilter =
    "SNES ROMs and patches (*.smc *.sfc *.swc *.fig *.zip *.bps *.ups *.ips)";
inline constexpr const char* kRomsAndPatchesPatterns = "*.smc;*.sfc;*.swc;*.fig;*.zip;*.bps;*.ups;*.ips";

// Puts `filters` in the record and sets its filter index to the same pattern the last pick had.
void setChooserFilters(fw::FileChooserRecord& record, ChooserFilters filters);

}  // namespace tolvik

#pragma once
// Patches found beside a ROM: NAME.bps, NAME.ups or NAME.ips next to NAME.sfc in its folder, or
// members of those names in the same folder of the ROM's zip archive, the names matched without
// regard to ASCII case. One is used, in the order emulators go by: BPS, then UPS, then IPS.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/patch_format.h"

namespace tolvik {

struct ConventionPatch {
    std::string name;  // as `names` holds it
    PatchFormat format = PatchFormat::Bps;
};

struct ConventionChoice {
    std::optional<ConventionPatch> chosen;
    std::vector<std::string> passedOver;  // the other patches of the ROM's name, in the order of use

    // "" when at most one was found; else which one is used and which are not, for the row's note.
    std::string note() const;
};

// `romName` is the ROM's file name, or its member's name with the archive's folders ('/', or '\'
// as some archivers store it); `names` the names beside it: the files of its folder, or the members
// of its archive. A member counts only in the ROM's own folder of the archive.
ConventionChoice conventionPatch(std::string_view romName, std::span<const std::string> names);

}  // namespace tolvik

#include "session/patch_convention.h"

#include <algorithm>
#include <array>

namespace tolvik {

namespace {

constexpr std::array<PatchFormat, 3> kOrderOfUse = {PatchFormat::Bps, PatchFormat::Ups, PatchFormat::Ips};

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

// The folder part of a name, up to and with its last separator ("" for a bare name).
std::string_view folderOf(std::string_view name) {
    const std::size_t cut = name.find_last_of("/\\");
    return cut == std::string_view::npos ? std::string_view() : name.substr(0, cut + 1);
}

// The name without its folder and without its last extension.
std::string_view stemOf(std::string_view name) {
    name.remove_prefix(folderOf(name).size());
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::size_t rankOf(PatchFormat format) {
    return static_cast<std::size_t>(std::find(kOrderOfUse.begin(), kOrderOfUse.end(), format) -
                                    kOrderOfUse.begin());
}

}  // namespace

ConventionChoice conventionPatch(std::string_view romName, std::span<const std::string> names) {
    const std::string_view folder = folderOf(romName);
    const std::string_view stem = stemOf(romName);
    std::vector<ConventionPatch> found;
    for (const std::string& name : names) {
        const auto format = patchFormatOfName(name);
        // The stem and one extension: "Game.bps" goes with "Game.sfc", "Game.sfc.bps" does not.
        if (format && folderOf(name) == folder && name.size() == folder.size() + stem.size() + 4 &&
            sameNoCase(stemOf(name), stem)) {
            found.push_back({name, *format});
        }
    }
    // In the order of use; one format in several spellings (a case-sensitive file system) by bytes.
    std::sort(found.begin(), found.end(), [](const ConventionPatch& a, const ConventionPatch& b) {
        return rankOf(a.format) != rankOf(b.format) ? rankOf(a.format) < rankOf(b.format) : a.name < b.name;
    });
    ConventionChoice choice;
    if (!found.empty()) {
        choice.chosen = found.front();
        for (std::size_t i = 1; i < found.size(); ++i) {
            choice.passedOver.push_back(found[i].name);
        }
    }
    return choice;
}

std::string ConventionChoice::note() const {
    if (!chosen || passedOver.empty()) {
        return "";
    }
    std::string note =
        "Of the patches beside it, " + chosen->name + " is used (BPS, then UPS, then IPS); not ";
    for (std::size_t i = 0; i < passedOver.size(); ++i) {
        note += (i == 0 ? "" : i + 1 == passedOver.size() ? " or " : ", ") + passedOver[i];
    }
    return note + ".";
}

}  // namespace tolvik

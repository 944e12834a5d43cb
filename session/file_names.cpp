/*
 * Turns game names into file names that several file systems accept, and hands out names still
 * free in a folder. safeFileName replaces or trims what is refused; TakenNames::claim joins a stem
 * to an extension and numbers it until no taken name matches. Device names and taken names are
 * both compared through foldCase, so case makes no difference to either.
 */
#include "session/file_names.h"

#include <array>

#include "platform/case_folding.h"
#include "platform/utf8_text.h"

namespace tolvik {
namespace {

bool refusedByWindows(unsigned char c) {
    return c < 0x20 || c == 0x7F ||
           std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

// Windows keeps these names for devices, with any extension, in any case.
bool isDeviceName(std::string_view stem) {
    static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
    // The numbered ones take 0 to 9 and the superscripts 1, 2 and 3.
    static constexpr std::array<std::string_view, 13> kDigits = {
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    const std::string folded = foldCase(stem);
    for (std::string_view plain : kPlain) {
        if (folded == plain) {
            return true;
        }
    }
    for (std::string_view prefix : {std::string_view("com"), std::string_view("lpt")}) {
        for (std::string_view digit : kDigits) {
            // The length test makes prefix and digit cover the whole stem: "com10" starts with
            // "com" and ends with "0", but has 5 bytes, not 4, and stays allowed.
            if (folded.size() == prefix.size() + digit.size() && folded.starts_with(prefix) &&
                folded.ends_with(digit)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string safeFileName(std::string_view raw) {
    // A name that is not UTF-8 is named as it is shown, read as Windows-1252.
    const std::string shown = shownText(raw);
    const std::string_view name = shown;
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Every byte of a multi-byte UTF-8 character is 0x80 or above, so testing single bytes
        // never splits one.
        if (c < 0x80) {
            out += refusedByWindows(c) ? '_' : static_cast<char>(c);
            ++i;
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) {
        out.pop_back();
    }
    // Done after the trimming, so that "..." is already empty here and ends as "Game", not as "_".
    if (!out.empty() && out.front() == '.') {
        out.front() = '_';
    }
    if (out.empty()) {
        return "Game";
    }
    std::size_t stemEnd = out.find('.');
    if (stemEnd == std::string::npos) {
        stemEnd = out.size();
    }
    // "CON .smc" names the device too.
    std::size_t stemLength = stemEnd;
    while (stemLength > 0 && out[stemLength - 1] == ' ') {
        --stemLength;
    }
    // The '_' goes in before any blanks that end the stem: "con .x" becomes "con_ .x".
    if (isDeviceName(std::string_view(out).substr(0, stemLength))) {
        out.insert(stemLength, "_");
    }
    return out;
}

bool TakenNames::contains(std::string_view fileName) const {
    return folded_.count(foldCase(fileName)) != 0;
}

void TakenNames::add(std::string_view fileName) {
    folded_.insert(foldCase(fileName));
}

std::string TakenNames::claim(const std::string& stem, std::string_view extension) {
    const std::string plain = stem + std::string(extension);
    // A new entry is 0, which marks the first claim of this name; only then is the plain form
    // tried. Names are never given back, so later claims can start at the stored number:
    // "Game.smc", then "Game (2).smc" with 3 stored.
    int& next = nextNumber_[foldCase(plain)];
    if (next == 0) {
        next = 2;
        if (!contains(plain)) {
            add(plain);
            return plain;
        }
    }
    for (;; ++next) {
        std::string candidate = stem + " (" + std::to_string(next) + ")" + std::string(extension);
        if (!contains(candidate)) {
            ++next;
            add(candidate);
            return candidate;
        }
    }
}

}  // namespace tolvik

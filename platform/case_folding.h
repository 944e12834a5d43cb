#pragma once
// Names compared as the file systems that ignore case compare them. NTFS and FAT fold every
// letter with an upcase table, not only A to Z; Unicode's simple case folding (the one-to-one
// foldings, statuses C and S of CaseFolding.txt) is what those tables approximate. Two names that
// fold alike would be one file on such a disk, on whichever platform they were made. There is no
// normalisation: "é" and "e" followed by a combining accent stay two names, as they do there.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tolvik {

// The code point `c` folds to; `c` itself when it has no simple folding.
char32_t foldCodePoint(char32_t c);

// `text` with each character folded; bytes that are not well-formed UTF-8 stay as they are.
std::string foldCase(std::string_view text);

// The table, generated at build time from CaseFolding.txt: `count` code points `stride` apart
// from `first` each fold to themselves plus `delta`. Sorted, and no two runs overlap.
struct CaseFoldingRun {
    uint32_t first;
    uint16_t count;
    uint8_t stride;
    int32_t delta;
};
std::span<const CaseFoldingRun> caseFoldingRuns();

}  // namespace tolvik

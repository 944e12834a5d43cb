#pragma once
// A profile file read from outside the program, with the tests' plain reader: what the next start
// of the window finds in the settings file, including the remembered list ("romlist"/"count" and
// "romlist"/N).

#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/common/files.h"
#include "tests/common/profile_oracle.h"

namespace tolvik::testkit {

// `fallback` when the file, the section or the key is missing.
inline std::string profileValue(const FilePath& file, std::string_view section, std::string_view key,
                                std::string_view fallback) {
    bool found = false;
    std::string value = profileLookup(readText(file), section, key, &found);
    return found ? value : std::string(fallback);
}

// The count as stored (the program writes it in decimal); 0 when there is none.
inline int rememberedCount(const FilePath& file) {
    return std::atoi(profileValue(file, "romlist", "count", "0").c_str());
}

// The path stored for row `index`; empty when there is none.
inline std::string rememberedPath(const FilePath& file, int index) {
    return profileValue(file, "romlist", std::to_string(index), "");
}

}  // namespace tolvik::testkit

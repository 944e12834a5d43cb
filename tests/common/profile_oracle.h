#pragma once
// Profile text read and written the plain way, one pass over the lines for each call: the
// reference that ProfileText, which parses once and keeps an index, is held to by the tests and the
// fuzz target. It reads lines with the program's own line syntax (framework/profile_line.h), so what
// it checks is where keys are found, replaced and added. No GoogleTest here: fuzz/ includes it too.

#include <string>
#include <string_view>
#include <vector>

#include "framework/profile_line.h"

namespace tolvik::testkit {

namespace profile_oracle {

using namespace fw::profile;

// Where a key lives, or where it would be added: the first occurrence of the key in any section of
// that name wins.
struct KeyPlace {
    bool sectionFound = false;
    bool keyFound = false;
    std::size_t keyLine = 0;     // with keyFound
    std::size_t appendLine = 0;  // with sectionFound: the new key goes before this line
    std::string_view value;
};

inline std::string_view contentOf(std::string_view text, const Line& line) {
    return text.substr(line.begin, line.contentEnd - line.begin);
}

inline KeyPlace locate(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                       std::string_view key) {
    KeyPlace place;
    bool inSection = false;
    bool firstSection = false;
    std::size_t lastFilled = 0;  // last non-blank line of the first matching section
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parseLine(contentOf(text, lines[i]), i == 0);
        if (parsed.kind == LineKind::Section) {
            if (inSection && firstSection) {
                firstSection = false;
                place.appendLine = lastFilled + 1;
            }
            inSection = sameName(parsed.name, section);
            if (inSection && !place.sectionFound) {
                place.sectionFound = true;
                firstSection = true;
                lastFilled = i;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (firstSection && !trim(contentOf(text, lines[i])).empty()) {
            lastFilled = i;
        }
        if (parsed.kind == LineKind::Key && sameName(parsed.name, key)) {
            place.keyFound = true;
            place.keyLine = i;
            place.value = parsed.value;
            return place;
        }
    }
    if (firstSection) {
        place.appendLine = lastFilled + 1;
    }
    return place;
}

}  // namespace profile_oracle

// The key's value, trimmed; empty and *found false when the section or key is missing.
inline std::string profileLookup(std::string_view text, std::string_view section, std::string_view key,
                                 bool* found) {
    using namespace profile_oracle;
    const std::vector<Line> lines = splitLines(text);
    const KeyPlace place = locate(text, lines, trim(section), trim(key));
    if (found) {
        *found = place.keyFound;
    }
    return place.keyFound ? std::string(place.value) : std::string();
}

// The text with one key written: the key's first line replaced, or a line added after the last
// line of its first section that is not blank, or a section added at the end. The text as it was
// for names and values a line cannot hold.
inline std::string profileUpdate(std::string_view text, std::string_view section, std::string_view key,
                                 std::string_view value) {
    using namespace profile_oracle;
    if (!representable(section, key, value)) {
        return std::string(text);
    }
    const std::vector<Line> lines = splitLines(text);
    const KeyPlace place = locate(text, lines, trim(section), trim(key));
    const std::string newLine = keyLine(key, value);
    std::string out;
    if (place.keyFound) {
        const Line& line = lines[place.keyLine];
        out.append(text.substr(0, line.begin)).append(newLine).append(text.substr(line.end));
        return out;
    }
    // A last line without its line end gets one before anything goes after it.
    auto appendUpTo = [&](std::size_t lineIndex) {
        const std::size_t cut = lineIndex == 0 ? 0 : lines[lineIndex - 1].end;
        out.append(text.substr(0, cut));
        if (lineIndex > 0 && lines[lineIndex - 1].contentEnd == lines[lineIndex - 1].end) {
            out.append(kLineEnd);
        }
        return cut;
    };
    if (place.sectionFound) {
        const std::size_t cut = appendUpTo(place.appendLine);
        out.append(newLine).append(text.substr(cut));
        return out;
    }
    appendUpTo(lines.size());
    out.append("[").append(trim(section)).append("]").append(kLineEnd).append(newLine);
    return out;
}

}  // namespace tolvik::testkit

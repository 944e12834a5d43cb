// profileUpdate on any text: every other key keeps the value it had, the written key reads back,
// and writing the same value again changes nothing; the text parsed once writes and reads the same.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/profile.h"
#include "fuzz_check.h"

namespace {

using tolvik::fuzz::printable;
using tolvik::fw::profileLookup;
using tolvik::fw::ProfileText;
using tolvik::fw::profileUpdate;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

bool sameName(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Names that the file format can hold as they are. Others are refused and leave the text as it was.
bool writable(std::string_view section, std::string_view key) {
    const std::string_view name = trim(key);
    return !hasLineBreak(section) && !hasLineBreak(key) && section.find(']') == std::string_view::npos &&
           !name.empty() && name.front() != ';' && name.front() != '[' &&
           key.find('=') == std::string_view::npos;
}

// Every (section, key) the text might hold, found loosely: a wider net than the reader's only
// costs a few more lookups.
std::vector<std::pair<std::string, std::string>> candidateKeys(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string section;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            lf = text.size();
        }
        std::string_view line = text.substr(pos, lf - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string_view body = trim(line);
        if (!body.empty() && body.front() == '[') {
            const std::size_t close = body.find(']');
            section =
                std::string(close == std::string_view::npos ? body.substr(1) : body.substr(1, close - 1));
        } else if (const std::size_t eq = body.find('='); eq != std::string_view::npos) {
            keys.emplace_back(section, std::string(body.substr(0, eq)));
        }
        pos = lf + 1;
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    std::string value = input.ConsumeRandomLengthString(64);
    const std::string text = input.ConsumeRemainingBytesAsString();

    // Values are stored trimmed and on one line, so only such values can read back as written.
    std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
    value = std::string(trim(value));

    const std::string updated = profileUpdate(text, section, key, value);
    const std::string where = "[" + printable(section) + "] " + printable(key) + "=" + printable(value) +
                              " into:\n" + printable(text) + "\ngave:\n" + printable(updated);

    // The text parsed once gives the same bytes for this write, and for the same write after one to
    // every key the text holds, as writing one key at a time.
    ProfileText parsed(text);
    parsed.set(section, key, value);
    FUZZ_CHECK(parsed.text() == updated, "the parsed text wrote differently: " + where);
    std::string oneAtATime = updated;
    for (const auto& [otherSection, otherKey] : candidateKeys(text)) {
        oneAtATime = profileUpdate(oneAtATime, otherSection, otherKey, "w");
        parsed.set(otherSection, otherKey, "w");
        oneAtATime = profileUpdate(oneAtATime, otherSection + "2", otherKey, "n");
        parsed.set(otherSection + "2", otherKey, "n");
    }
    FUZZ_CHECK(parsed.text() == oneAtATime, "the parsed text differs after many writes: " + where);
    for (const auto& [otherSection, otherKey] : candidateKeys(oneAtATime)) {
        bool found = false;
        const std::string value = profileLookup(oneAtATime, otherSection, otherKey, &found);
        const auto parsedValue = parsed.lookup(otherSection, otherKey);
        FUZZ_CHECK(parsedValue.has_value() == found && parsedValue.value_or("") == value,
                   "the parsed text read [" + printable(otherSection) + "] " + printable(otherKey) +
                       " differently: " + where);
    }

    for (const auto& [otherSection, otherKey] : candidateKeys(text)) {
        if (sameName(otherSection, section) && sameName(otherKey, key)) {
            continue;
        }
        bool foundBefore = false;
        bool foundAfter = false;
        const std::string before = profileLookup(text, otherSection, otherKey, &foundBefore);
        const std::string after = profileLookup(updated, otherSection, otherKey, &foundAfter);
        FUZZ_CHECK(foundBefore == foundAfter && before == after,
                   "key [" + printable(otherSection) + "] " + printable(otherKey) + " changed from " +
                       printable(before) + " to " + printable(after) + " writing " + where);
    }

    if (!writable(section, key)) {
        FUZZ_CHECK(updated == text, "a refused name changed the text writing " + where);
        return 0;
    }
    bool found = false;
    const std::string readBack = profileLookup(updated, section, key, &found);
    FUZZ_CHECK(found && readBack == value,
               "the key read back as " + printable(readBack) + " writing " + where);
    FUZZ_CHECK(profileUpdate(updated, section, key, value) == updated,
               "writing the same value again changed the text writing " + where);
    return 0;
}

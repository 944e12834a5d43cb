// ProfileText, which parses a text once and keeps an index, on any text, held to the plain
// line-by-line reference (tests/common/profile_oracle.h): one write gives the same bytes, so do many
// writes after it, and every read agrees. And on its own: every other key keeps its value, the
// written key reads back, writing the same value again changes nothing, and a write the format
// cannot hold is refused and changes nothing.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/profile.h"
#include "framework/profile_line.h"
#include "fuzz_check.h"
#include "tests/common/profile_oracle.h"

namespace {

using tolvik::fuzz::printable;
using tolvik::fw::ProfileText;
using tolvik::fw::profile::representable;
using tolvik::fw::profile::sameName;
using tolvik::fw::profile::trim;
using tolvik::testkit::profileLookup;
using tolvik::testkit::profileUpdate;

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
        const std::string_view body = tolvik::fw::profile::trim(line);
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

    ProfileText parsed(text);
    const bool accepted = parsed.set(section, key, value);
    const std::string updated = parsed.text();
    const std::string where = "[" + printable(section) + "] " + printable(key) + "=" + printable(value) +
                              " into:\n" + printable(text) + "\ngave:\n" + printable(updated);

    FUZZ_CHECK(updated == profileUpdate(text, section, key, value),
               "wrote differently from the reference: " + where);
    // Then a write to every key the text holds, and to the same keys in sections of their own.
    std::string reference = updated;
    for (const auto& [otherSection, otherKey] : candidateKeys(text)) {
        reference = profileUpdate(reference, otherSection, otherKey, "w");
        parsed.set(otherSection, otherKey, "w");
        reference = profileUpdate(reference, otherSection + "2", otherKey, "n");
        parsed.set(otherSection + "2", otherKey, "n");
    }
    FUZZ_CHECK(parsed.text() == reference, "differs from the reference after many writes: " + where);
    const ProfileText reparsed(reference);
    for (const auto& [otherSection, otherKey] : candidateKeys(reference)) {
        bool found = false;
        const std::string expected = profileLookup(reference, otherSection, otherKey, &found);
        for (const ProfileText* reader : {static_cast<const ProfileText*>(&parsed), &reparsed}) {
            const auto got = reader->lookup(otherSection, otherKey);
            FUZZ_CHECK(got.has_value() == found && got.value_or("") == expected,
                       "read [" + printable(otherSection) + "] " + printable(otherKey) +
                           " differently from the reference: " + where);
        }
    }

    const ProfileText before(text);
    const ProfileText after(updated);
    for (const auto& [otherSection, otherKey] : candidateKeys(text)) {
        if (sameName(trim(otherSection), trim(section)) && sameName(trim(otherKey), trim(key))) {
            continue;
        }
        const auto was = before.lookup(otherSection, otherKey);
        const auto is = after.lookup(otherSection, otherKey);
        FUZZ_CHECK(was == is, "key [" + printable(otherSection) + "] " + printable(otherKey) +
                                  " changed from " + printable(was.value_or("<none>")) + " to " +
                                  printable(is.value_or("<none>")) + " writing " + where);
    }

    if (!representable(section, key, value)) {
        FUZZ_CHECK(!accepted && updated == text, "a refused write changed the text: " + where);
        return 0;
    }
    FUZZ_CHECK(accepted, "a write the format can hold was refused: " + where);
    const auto readBack = after.lookup(section, key);
    FUZZ_CHECK(readBack == value,
               "the key read back as " + printable(readBack.value_or("<none>")) + " writing " + where);
    ProfileText again(updated);
    again.set(section, key, value);
    FUZZ_CHECK(again.text() == updated, "writing the same value again changed the text writing " + where);
    return 0;
}

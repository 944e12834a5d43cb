/*
 * Parses profile text into blocks of raw lines plus two indexes, and answers reads and writes from
 * those. The line helpers decide what each line is; the constructor uses them to fill the indexes,
 * which map lower-cased section names to blocks and key names to positions within a block. Lookups
 * go through the indexes and parse the stored line again for its value. Writes change single lines
 * and must keep the stored positions right, since nothing is indexed afresh. Joining the lines
 * gives the text to save, with untouched lines byte for byte as they were read.
 */
#include "framework/profile.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "framework/profile_line.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace tolvik::fw {

namespace profile {

// Yields offsets rather than copies. "a\r\nb" gives {0,1,3} and {3,4,4}. Text that ends in LF gets
// no extra empty line after it, and empty text has no lines.
std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            lines.push_back({pos, text.size(), text.size()});
            break;
        }
        std::size_t contentEnd = lf;
        // The bound keeps a text that starts with LF from being read before its first character. A
        // CR without an LF after it stays part of the content.
        if (contentEnd > pos && text[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        lines.push_back({pos, contentEnd, lf + 1});
        pos = lf + 1;
    }
    return lines;
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Bytes outside A to Z pass through unchanged, so UTF-8 names survive and the locale has no say.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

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
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// The returned name and value are views into `content`, so they last only as long as its buffer.
// Blank lines, comments, lines without "=" and lines with an empty key all come back as Other.
ParsedLine parseLine(std::string_view content, bool firstLine) {
    // A file saved by an editor that adds a byte-order mark still opens with its first section.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (firstLine && content.substr(0, kBom.size()) == kBom) {
        content.remove_prefix(kBom.size());
    }
    const std::string_view body = trim(content);
    if (body.empty() || body.front() == ';') {
        return {};
    }
    if (body.front() == '[') {
        const std::size_t close = body.find(']');
        // Text after the first "]" is ignored, and without one the name runs to the end of the
        // line: "[a] x" and "[a" both name "a".
        const std::string_view name =
            close == std::string_view::npos ? body.substr(1) : body.substr(1, close - 1);
        return {LineKind::Section, trim(name), {}};
    }
    // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c".
    const std::size_t eq = body.find('=');
    if (eq == std::string_view::npos) {
        return {};
    }
    const std::string_view name = trim(body.substr(0, eq));
    if (name.empty()) {
        return {};
    }
    return {LineKind::Key, name, trim(body.substr(eq + 1))};
}

// A "]" would cut the section name short, an "=" would move the split into the key, and a key
// starting with ";" or "[" would read back as a comment or a section. Blanks around a value are
// accepted although reading trims them.
bool representable(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view name = trim(key);
    return !hasLineBreak(section) && !hasLineBreak(key) && !hasLineBreak(value) &&
           section.find(']') == std::string_view::npos && !name.empty() && name.front() != ';' &&
           name.front() != '[' && key.find('=') == std::string_view::npos;
}

std::string keyLine(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + value.size() + 3);
    line.append(trim(key)).append("=").append(value).append(kLineEnd);
    return line;
}

}  // namespace profile

using namespace profile;

namespace {

// Profile integers: an optional sign, then decimal digits or 0x and hex digits, as far as they go.
// Text that does not start with a number reads as 0. Values wrap to 32 bits.
int parseProfileInt(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    // "0x1F" gives 31. A bare "0x" enters this branch too, finds no digits and stays 0.
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        for (i += 2; i < s.size(); ++i) {
            const char c = asciiLower(s[i]);
            uint32_t digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<uint32_t>(c - 'a' + 10);
            } else {
                break;
            }
            value = value * 16u + digit;
        }
    } else {
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            value = value * 10u + static_cast<uint32_t>(s[i] - '0');
        }
    }
    if (negative) {
        // Negating in unsigned arithmetic keeps overflow defined: "-1" becomes 4294967295, which
        // the cast turns into -1.
        value = 0u - value;
    }
    return static_cast<int>(value);
}

// Folds case just as sameName does, so two names share an index entry exactly when sameName would
// match them.
std::string lowerName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        c = asciiLower(c);
    }
    return lower;
}

bool hasLineEnd(std::string_view line) {
    return !line.empty() && line.back() == '\n';
}

// Removes a CR only together with its LF, in step with splitLines: a last line "a=1\r" keeps its
// CR here as well.
std::string_view withoutLineEnd(std::string_view line) {
    if (hasLineEnd(line)) {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
    }
    return line;
}

}  // namespace

// A nameless block is opened first to take lines ahead of the first section. Those lines are kept
// for saving, but their keys are not indexed and no lookup finds them.
ProfileText::ProfileText(std::string_view text) {
    blocks_.emplace_back();
    for (const Line& line : splitLines(text)) {
        std::string_view whole = text.substr(line.begin, line.end - line.begin);
        const ParsedLine parsed = parseLine(withoutLineEnd(whole), line.begin == 0);
        if (parsed.kind == LineKind::Section) {
            // The size before the block is added is the index the new block will have, so this
            // must come before emplace_back.
            sections_[lowerName(parsed.name)].push_back(blocks_.size());
            blocks_.emplace_back();
            blocks_.back().isSection = true;
            blocks_.back().lines.emplace_back(whole);
            continue;
        }
        Block& block = blocks_.back();
        const std::size_t index = block.lines.size();
        block.lines.emplace_back(whole);
        if (!trim(withoutLineEnd(whole)).empty()) {
            block.lastFilled = index;
        }
        if (block.isSection && parsed.kind == LineKind::Key) {
            block.keyLines.emplace(lowerName(parsed.name), index);  // the first of a name wins
        }
    }
}

bool ProfileText::load(const std::string& file) {
    std::string content;
    if (!readWholeFile(file, content)) {
        // Only a file confirmed as missing starts out empty; if the query gives no answer either,
        // the load fails.
        const auto info = queryFile(file);
        if (!info || info->kind != FileKind::Missing) {
            return false;
        }
        content.clear();
    }
    *this = ProfileText(content);
    return true;
}

bool ProfileText::save(const std::string& file) const {
    return !file.empty() && writeFileAtomically(file, text());
}

std::string ProfileText::text() const {
    std::size_t size = 0;
    for (const Block& block : blocks_) {
        for (const std::string& line : block.lines) {
            size += line.size();
        }
    }
    std::string out;
    out.reserve(size);
    for (const Block& block : blocks_) {
        for (const std::string& line : block.lines) {
            out += line;
        }
    }
    return out;
}

// The views in the result point into the stored line, so they are good only until that line is
// replaced or moved.
ParsedLine ProfileText::parsedLine(std::size_t block, std::size_t line) const {
    // Only the file's very first line can carry a byte-order mark.
    return parseLine(withoutLineEnd(blocks_[block].lines[line]), block == 0 && line == 0);
}

// Blocks of a repeated section are searched in file order, so a key absent from the first "[a]" is
// still found in a later one. The value is copied out because the parsed one is only a view.
std::optional<std::string> ProfileText::lookup(std::string_view section, std::string_view key) const {
    const auto found = sections_.find(lowerName(trim(section)));
    if (found == sections_.end()) {
        return std::nullopt;
    }
    const std::string name = lowerName(trim(key));
    for (std::size_t index : found->second) {
        const Block& block = blocks_[index];
        if (const auto line = block.keyLines.find(name); line != block.keyLines.end()) {
            return std::string(parsedLine(index, line->second).value);
        }
    }
    return std::nullopt;
}

// The fallback stands in for a missing key only: "key=" is present with an empty value and reads
// as 0.
int ProfileText::getInt(std::string_view section, std::string_view key, int fallback) const {
    const auto value = lookup(section, key);
    return value ? parseProfileInt(*value) : fallback;
}

std::string ProfileText::getString(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
    return lookup(section, key).value_or(std::string(fallback));
}

bool ProfileText::set(std::string_view section, std::string_view key, std::string_view value) {
    if (!representable(section, key, value)) {
        return false;
    }
    const std::string sectionName = lowerName(trim(section));
    const std::string name = lowerName(trim(key));
    // This adds an empty entry for a new section, which the end of the method fills. The checks
    // above must therefore come first, or a refused write would leave the entry behind.
    std::vector<std::size_t>& sameSections = sections_[sectionName];
    for (std::size_t index : sameSections) {
        Block& block = blocks_[index];
        if (const auto line = block.keyLines.find(name); line != block.keyLines.end()) {
            // Replacing the line in place leaves every stored position valid. The key takes the
            // caller's spelling, and the line ends in CR LF whatever it had before.
            block.lines[line->second] = keyLine(key, value);
            return true;
        }
    }
    // A last line without its line end gets one before anything goes after it.
    const auto endLine = [](std::string& line) {
        if (!hasLineEnd(line)) {
            line.append(kLineEnd);
        }
    };
    if (!sameSections.empty()) {
        // After the first such section's last line that is not blank; only blank lines follow it,
        // so no key's line moves.
        Block& block = blocks_[sameSections.front()];
        endLine(block.lines[block.lastFilled]);
        const std::size_t at = block.lastFilled + 1;
        // With lines "[a]", "x=1" and a blank, lastFilled is 1, so the new key goes in at 2 and
        // the blank moves to 3.
        block.lines.insert(block.lines.begin() + static_cast<std::ptrdiff_t>(at), keyLine(key, value));
        block.keyLines.emplace(name, at);
        block.lastFilled = at;
        return true;
    }
    // Searches backwards because the last block may hold no lines, as when the text is empty.
    // Without the line end, the new "[section]" would be glued to the last line and read as part
    // of it.
    for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) {
        if (!block->lines.empty()) {
            endLine(block->lines.back());
            break;
        }
    }
    // The index is taken before the block is added, as in the constructor.
    sameSections.push_back(blocks_.size());
    Block& added = blocks_.emplace_back();
    added.isSection = true;
    added.lines.push_back("[" + std::string(trim(section)) + "]" + std::string(kLineEnd));
    added.lines.push_back(keyLine(key, value));
    added.lastFilled = 1;
    added.keyLines.emplace(name, 1);
    return true;
}

// The views handed to `visit` point into the stored lines, so `visit` must not change this object
// while the walk runs.
void ProfileText::forEachKey(
    std::string_view section,
    const std::function<void(std::string_view key, std::string_view value)>& visit) const {
    const auto found = sections_.find(lowerName(trim(section)));
    if (found == sections_.end()) {
        return;
    }
    std::unordered_set<std::string> seen;
    for (std::size_t index : found->second) {
        const Block& block = blocks_[index];
        for (std::size_t line = 1; line < block.lines.size(); ++line) {
            const ParsedLine parsed = parsedLine(index, line);
            // Names already seen are skipped across all blocks of the section, so the first
            // occurrence wins here as it does in lookup.
            if (parsed.kind == LineKind::Key && seen.insert(lowerName(parsed.name)).second) {
                visit(parsed.name, parsed.value);
            }
        }
    }
}

}  // namespace tolvik::fw

#pragma once
// The syntax of a profile file's lines, one line at a time: where lines end, what a line is (a
// section, a key or anything else), and which names and values a line can hold. ProfileText reads
// and writes with it, and so does the tests' plain reader that ProfileText is held against.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik::fw::profile {

// New lines end in CR LF on every platform.
inline constexpr std::string_view kLineEnd = "\r\n";

// One line of a text: [begin, contentEnd) is the line without its LF or CR LF, [begin, end) the
// line with it. A last line without a line end has contentEnd == end.
struct Line {
    std::size_t begin;
    std::size_t contentEnd;
    std::size_t end;
};
std::vector<Line> splitLines(std::string_view text);

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;   // the section's or the key's name, trimmed
    std::string_view value;  // the key's value, trimmed
};

// `content` is a line without its line end; only the text's first line may carry a byte-order mark.
ParsedLine parseLine(std::string_view content, bool firstLine);

// Blanks (spaces and tabs) off both ends.
std::string_view trim(std::string_view s);
// Names match without regard to the case of ASCII letters.
bool sameName(std::string_view a, std::string_view b);

// False for names and values that would read back as something else, or split into further lines:
// a value holding a line break could otherwise plant keys of its own.
bool representable(std::string_view section, std::string_view key, std::string_view value);

// The line a write puts in the file: the trimmed key, "=", the value, CR LF.
std::string keyLine(std::string_view key, std::string_view value);

}  // namespace tolvik::fw::profile

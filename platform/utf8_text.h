#pragma once
// UTF-8 as names, file names and messages hold it inside the program, and the one reading of bytes
// that are not UTF-8: names that databases and images written by older tools hold as Windows-1252.

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvik {

// Length of the well-formed UTF-8 sequence at text[i] (no overlong forms, no surrogates, nothing
// past U+10FFFF), or 0 when the byte there does not start one. ASCII bytes are not sequences here.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

bool isWellFormedUtf8(std::string_view text);

// The longest start of `text` of at most `maxBytes` bytes. Well-formed UTF-8 is cut between
// characters only; other text (a name an old database holds in a legacy code page) is cut byte for
// byte, since its characters cannot be told apart.
std::string_view cutOnCharacterBoundary(std::string_view text, std::size_t maxBytes);

// `bytes` itself when it is well-formed UTF-8; otherwise each byte read as Windows-1252, in UTF-8.
// The five bytes Windows-1252 leaves unassigned stand for the control characters of the same
// number. Such names are shown this way and kept byte for byte until the user edits them.
std::string shownText(std::string_view bytes);

}  // namespace tolvik

#pragma once
// UTF-8 as names, file names and messages hold it inside the program.

#include <cstddef>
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

}  // namespace tolvik

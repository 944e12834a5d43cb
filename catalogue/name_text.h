#pragma once
// The text of a game's name as the window shows it. Names are UTF-8 today; databases written by
// older tools hold them as Windows-1252 bytes, which are shown as such and kept byte for byte
// until the user edits the name.

#include <string>
#include <string_view>

namespace tolvik {

bool isValidUtf8(std::string_view text);

// `bytes` itself when it is valid UTF-8; otherwise each byte read as Windows-1252, in UTF-8. The
// five bytes Windows-1252 leaves unassigned stand for the control characters of the same number.
std::string shownText(std::string_view bytes);

}  // namespace tolvik

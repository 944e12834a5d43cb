#pragma once
// Patch texts: byte changes a database line carries for its game, applied to the ROM body in
// memory while an image is written. Syntax: "|offset=data[,offset=data...]" with hexadecimal offsets
// and pairs of data digits.

#include <cstdint>
#include <string>

namespace tolvik {

// The byte value of two data digits ('0'-'9', 'A'-'F' and ':' to '?'), or -1.
int decodeHexPair(char high, char low);

// Upper-cases `text` in place (it is shared with the database), then applies it to the body.
// Never reads past the text (nor past a NUL in it) and never writes outside body[0, length).
void applyPatchText(uint8_t* body, int32_t length, std::string& text);

}  // namespace tolvik

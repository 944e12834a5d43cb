/*
 * Fills and reads the fixed 32-byte name field of a record, and builds the path and the row text
 * of a ROM entry. Names written here always keep a terminator, while the reader also copes with a
 * field that has none.
 */
#include "catalogue/game_record.h"

#include <cstring>

#include "platform/path_text.h"
#include "platform/utf8_text.h"

namespace tolvik {

std::string_view GameRecord::nameView() const {
    // A header copied in from elsewhere may fill all 32 bytes; never read past the field.
    const void* terminator = std::memchr(name, '\0', kNameFieldSize);
    const std::size_t length =
        terminator ? static_cast<std::size_t>(static_cast<const char*>(terminator) - name) : kNameFieldSize;
    return {name, length};
}

// `text` must not view this record's own name, since the field is cleared before the bytes are
// copied.
void GameRecord::setName(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    text = cutOnCharacterBoundary(text, kMaxNameLength);
    std::memset(name, 0, kNameFieldSize);
    std::memcpy(name, text.data(), text.size());
}

std::string romPath(const RomEntry& entry) {
    return joinPath(entry.directory ? std::string_view(*entry.directory) : std::string_view(),
                    entry.fileName);
}

std::string makeRowText(const GameRecord& record) {
    std::string text;
    text.push_back(record.patchText ? '*' : ' ');
    text.push_back(' ');
    text.append(record.nameView());
    return text;
}

}  // namespace tolvik

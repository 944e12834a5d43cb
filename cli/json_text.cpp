/*
 * Builds JSON by appending to strings, without a tree in memory. jsonString turns its input into
 * displayable UTF-8 with shownText and then escapes it in one pass over the bytes. The JsonObject
 * members each write the name through key and then the value, and return the object so that calls
 * can be chained. The text stays open until str() supplies the closing brace. A name added twice
 * is written twice.
 */
#include "cli/json_text.h"

#include <cstdio>

#include "platform/utf8_text.h"

namespace tolvik::cli {
namespace {

void appendEscapedByte(std::string& out, unsigned char byte) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04X", byte);
    out += buffer;
}

}  // namespace

std::string jsonString(std::string_view raw) {
    // Text that is not UTF-8 (a name an older tool stored) is given as the window shows it.
    const std::string shown = shownText(raw);
    const std::string_view text = shown;
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // DEL and the C1 controls are valid in JSON, but a terminal that the output is shown on
        // may act on them.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            appendEscapedByte(out, static_cast<unsigned char>(text[i + 1]));
            i += 2;
            continue;
        }
        if (c >= 0x80) {
            // Bytes of a longer UTF-8 sequence are copied one at a time and so stay together.
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    appendEscapedByte(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

void JsonObject::key(std::string_view name) {
    // The text starts as the single character "{", so a greater length means that a member came
    // before and needs a comma after it.
    if (text_.size() > 1) {
        text_ += ", ";
    }
    text_ += jsonString(name);
    text_ += ": ";
}

JsonObject& JsonObject::add(std::string_view name, std::string_view text) {
    key(name);
    text_ += jsonString(text);
    return *this;
}

JsonObject& JsonObject::add(std::string_view name, int64_t number) {
    key(name);
    text_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::add(std::string_view name, uint64_t number) {
    key(name);
    text_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::add(std::string_view name, bool value) {
    key(name);
    text_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::addRaw(std::string_view name, std::string_view json) {
    key(name);
    text_ += json;
    return *this;
}

std::string hexCrc(uint32_t crc) {
    char buffer[9];
    // Padded with zeros, so 0x1A2B gives "00001A2B"; the buffer holds 8 digits and the final zero.
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(crc));
    return buffer;
}

}  // namespace tolvik::cli

#pragma once
// The little JSON the CLI prints: strings quoted and escaped, and an object writer that keeps the
// commas right.

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvik::cli {

// `text` as a JSON string, quotes included. Quotes, backslashes and control characters (C0, DEL
// and C1, so that JSON shown on a terminal is as safe as the text forms) are escaped;
// bytes of 0x80 and above pass through where they form well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF), and any other such byte becomes \u00XX, i.e. it is read as
// Latin-1. So the output is always valid UTF-8 and a name in either encoding stays readable.
std::string jsonString(std::string_view text);

// Builds one JSON object, member by member.
class JsonObject {
  public:
    JsonObject& add(std::string_view key, std::string_view text);
    JsonObject& add(std::string_view key, const char* text) { return add(key, std::string_view(text)); }
    JsonObject& add(std::string_view key, int64_t number);
    JsonObject& add(std::string_view key, uint64_t number);
    JsonObject& add(std::string_view key, int32_t number) { return add(key, int64_t{number}); }
    JsonObject& add(std::string_view key, uint32_t number) { return add(key, uint64_t{number}); }
    JsonObject& add(std::string_view key, bool value);
    // A value that is already JSON text (an array, another object).
    JsonObject& addRaw(std::string_view key, std::string_view json);
    std::string str() const { return text_ + "}"; }

  private:
    void key(std::string_view name);
    std::string text_ = "{";
};

std::string hexCrc(uint32_t crc);  // 8 upper-case hexadecimal digits

}  // namespace tolvik::cli

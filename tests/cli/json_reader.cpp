/*
 * Parses JSON text into a Json tree by recursive descent, and gives lookups on that tree.
 * parseJson runs a Reader over the text; parseValue looks at the next character and hands over to
 * the parser for that kind, and arrays and objects call parseValue again for their contents. The
 * parsers share one cursor, pos_, and report a syntax error as an empty optional that their
 * callers pass up, so one error anywhere means no value at all. Errors in using the finished tree
 * differ: an absent key reads as Null, while integer() throws.
 */
#include "json_reader.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace tolvik::cli::test {
namespace {

// A parser that succeeds leaves pos_ just behind what it read. One that fails may leave it in the
// middle, which does no harm because nothing is tried again after a failure. pos_ does not go
// beyond the end of the text, and both substr in consume and the subtraction in hex4 rely on that.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<Json> document() {
        auto value = parseValue();
        skipSpace();
        // Anything left over is an error, so "[] x" is refused although it starts with a complete
        // array.
        if (!value || pos_ != text_.size()) {
            return std::nullopt;
        }
        return value;
    }

  private:
    void skipSpace() {
        // These four are the white space JSON allows; std::isspace would let vertical tabs and
        // form feeds through as well.
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) {
            ++pos_;
        }
    }

    // Moves the cursor only on a full match, so callers can try one word after another. Near the
    // end substr returns a shorter piece, which then differs from the word.
    bool consume(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            return false;
        }
        pos_ += word.size();
        return true;
    }

    std::optional<Json> parseValue() {
        skipSpace();
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        Json value;
        const char c = text_[pos_];
        if (c == '{') {
            return parseObject();
        }
        if (c == '[') {
            return parseArray();
        }
        if (c == '"') {
            auto text = parseString();
            if (!text) {
                return std::nullopt;
            }
            value.kind = Json::Kind::String;
            value.text = *text;
            return value;
        }
        // Nothing checks here that the word ends: for "truex" the x is left over, and the caller
        // refuses it as it is no separator or end.
        if (consume("true") || consume("false")) {
            value.kind = Json::Kind::Bool;
            // The cursor is now behind the final e, and two characters back stands the u of "true"
            // or the s of "false".
            value.boolean = text_[pos_ - 2] == 'u';
            return value;
        }
        if (consume("null")) {
            return value;
        }
        // Any other character ends up here and is refused for want of a digit, for example the ]
        // in "[1,]".
        return parseNumber();
    }

    std::optional<Json> parseNumber() {
        const std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') {
            ++pos_;
        }
        const std::size_t digits = pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
        // Refuses a lone minus sign and leading zeros such as 007, but takes 0 and -0. For 1.5 the
        // 1 is read, and the caller then fails on the point.
        if (pos_ == digits || (text_[digits] == '0' && pos_ - digits > 1)) {
            return std::nullopt;
        }
        // Fractions and exponents never appear in the CLI's output; refusing them keeps integers exact.
        Json value;
        value.kind = Json::Kind::Number;
        value.text = std::string(text_.substr(start, pos_ - start));
        return value;
    }

    // The lead byte tells the length and the following bytes carry six bits each. U+00E9 becomes
    // C3 A9: 0xE9 >> 6 is 3, giving 0xC0 | 3, and its low six bits are 0x29, giving 0x80 | 0x29.
    static void appendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::optional<uint32_t> hex4() {
        if (text_.size() - pos_ < 4) {
            return std::nullopt;
        }
        uint32_t value = 0;
        auto [end, error] = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, value, 16);
        // from_chars stops quietly at the first character that is no hex digit, so for "12G4" it
        // reports success after two. Comparing end is what demands four digits.
        if (error != std::errc() || end != text_.data() + pos_ + 4) {
            return std::nullopt;
        }
        pos_ += 4;
        return value;
    }

    std::optional<std::string> parseString() {
        ++pos_;  // the opening quote
        std::string out;
        while (pos_ < text_.size()) {
            // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative
            // and the test for control characters below would refuse it.
            const auto c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"') {
                return out;
            }
            if (c < 0x20) {
                return std::nullopt;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= text_.size()) {
                return std::nullopt;
            }
            const char escape = text_[pos_++];
            switch (escape) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    auto code = hex4();
                    if (!code) {
                        return std::nullopt;
                    }
                    if (*code >= 0xD800 && *code < 0xDC00) {
                        if (!consume("\\u")) {
                            return std::nullopt;
                        }
                        auto low = hex4();
                        if (!low || *low < 0xDC00 || *low >= 0xE000) {
                            return std::nullopt;
                        }
                        *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                    }
                    appendUtf8(out, *code);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<Json> parseArray() {
        ++pos_;
        Json value;
        value.kind = Json::Kind::Array;
        skipSpace();
        if (consume("]")) {
            return value;
        }
        while (true) {
            auto item = parseValue();
            if (!item) {
                return std::nullopt;
            }
            value.items.push_back(std::move(*item));
            skipSpace();
            if (consume("]")) {
                return value;
            }
            if (!consume(",")) {
                return std::nullopt;
            }
        }
    }

    std::optional<Json> parseObject() {
        ++pos_;
        Json value;
        value.kind = Json::Kind::Object;
        skipSpace();
        if (consume("}")) {
            return value;
        }
        while (true) {
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '"') {
                return std::nullopt;
            }
            auto key = parseString();
            skipSpace();
            if (!key || !consume(":")) {
                return std::nullopt;
            }
            auto member = parseValue();
            if (!member) {
                return std::nullopt;
            }
            // Name and value are added together, so one index fits both lists. A repeated key is
            // kept twice; keys() shows both and the lookup finds the first.
            value.names.push_back(std::move(*key));
            value.values.push_back(std::move(*member));
            skipSpace();
            if (consume("}")) {
                return value;
            }
            if (!consume(",")) {
                return std::nullopt;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

const Json& Json::operator[](std::string_view key) const {
    // Static, so that the returned reference stays valid and lookups can be chained: a key looked
    // up in this Null value gives it again.
    static const Json kMissing;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == key) {
            return values[i];
        }
    }
    return kMissing;
}

std::vector<std::string> Json::keys() const {
    return names;
}

int64_t Json::integer() const {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The kind is checked too, since the string "5" has the same text as the number 5. A number
    // too large for int64_t sets error and throws as well.
    if (kind != Kind::Number || error != std::errc() || end != text.data() + text.size()) {
        throw std::runtime_error("not an integer: " + text);
    }
    return value;
}

std::optional<Json> parseJson(std::string_view text) {
    return Reader(text).document();
}

}  // namespace tolvik::cli::test

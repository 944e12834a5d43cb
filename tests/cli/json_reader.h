#pragma once
// A strict little JSON reader for the tests: enough to check the CLI's output field by field, and
// to fail on output that is not JSON at all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik::cli::test {

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a string's decoded bytes, or a number as written
    std::vector<Json> items;
    // An object's members in the order written, as two lists: a pair holding Json itself would
    // need the type complete here.
    std::vector<std::string> names;
    std::vector<Json> values;

    // A member by key; a Null value when there is none.
    const Json& operator[](std::string_view key) const;
    const Json& operator[](std::size_t index) const { return items.at(index); }
    std::vector<std::string> keys() const;
    int64_t integer() const;  // a Number written as an integer; throws otherwise
};

// No value when `text` is not exactly one JSON value (white space around it allowed).
std::optional<Json> parseJson(std::string_view text);

}  // namespace tolvik::cli::test

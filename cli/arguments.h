#pragma once
// A small parser for the commands' options: "--name VALUE", "--name=VALUE", flags, "--" to end the
// options, and operands anywhere in between.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik::cli {

struct OptionDefinition {
    std::string_view name;  // without the leading "--"
    bool takesValue;
};

// A value option as given, with the number of operands before it: options such as --patch belong
// to the operand just before them.
struct PlacedValue {
    std::string name;
    std::string value;
    std::size_t operandsBefore = 0;
};

struct ParsedArguments {
    std::map<std::string, std::string, std::less<>> values;  // the last one given wins
    std::vector<PlacedValue> placed;                          // every value, in the order given
    std::set<std::string, std::less<>> flags;
    std::vector<std::string> operands;
    bool help = false;  // --help or -h

    bool has(std::string_view name) const { return values.count(name) || flags.count(name); }
    std::string value(std::string_view name, std::string fallback) const;
};

// No value, and `error` set to what the user did wrong, for an unknown option or a missing value.
std::optional<ParsedArguments> parseArguments(const std::vector<std::string>& args,
                                              const std::vector<OptionDefinition>& definitions,
                                              std::string& error);

}  // namespace tolvik::cli

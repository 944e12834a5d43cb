/*
 * Sorts a command's arguments into operands, flags and option values, guided by the definitions
 * the command passes in. parseArguments goes through them once, left to right, filling one
 * ParsedArguments; the first mistake ends the pass with no result and a message in error. The
 * command then asks has() and value(), or reads placed where order matters.
 */
#include "cli/arguments.h"

#include <algorithm>

namespace tolvik::cli {

std::string ParsedArguments::value(std::string_view name, std::string fallback) const {
    auto found = values.find(name);
    return found == values.end() ? fallback : found->second;
}

std::optional<ParsedArguments> parseArguments(const std::vector<std::string>& args,
                                              const std::vector<OptionDefinition>& definitions,
                                              std::string& error) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are too short to be options, so both become operands.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        if (arg.compare(0, 2, "--") != 0) {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        std::string_view body = std::string_view(arg).substr(2);
        std::optional<std::string> inlineValue;
        // Splits at the first '=': "--output=a=b" gives the value "a=b", and "--output=" gives an
        // empty one, which still counts as given.
        if (auto equals = body.find('='); equals != std::string_view::npos) {
            inlineValue = std::string(body.substr(equals + 1));
            body = body.substr(0, equals);
        }
        auto definition = std::find_if(definitions.begin(), definitions.end(),
                                       [&](const OptionDefinition& s) { return s.name == body; });
        if (definition == definitions.end()) {
            error = "unknown option --" + std::string(body);
            return std::nullopt;
        }
        if (!definition->takesValue) {
            if (inlineValue) {
                error = "option --" + std::string(body) + " takes no value";
                return std::nullopt;
            }
            parsed.flags.emplace(body);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                error = "option --" + std::string(body) + " needs a value";
                return std::nullopt;
            }
            // The next argument is the value whatever it looks like, "--" and "--help" included;
            // the increment keeps the loop from reading it again.
            inlineValue = args[++i];
        }
        parsed.values[std::string(body)] = *inlineValue;
        // In "a.sfc --patch p b.sfc" one operand has been seen by now, so the count stored is 1.
        parsed.placed.push_back({std::string(body), *inlineValue, parsed.operands.size()});
    }
    return parsed;
}

}  // namespace tolvik::cli

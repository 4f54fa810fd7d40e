// Command-line options: "--name value", "--name=value" and flags; "--"
// ends the options and "-" is an operand (standard input).  An option with
// a value may be given once.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli {

struct ParsedArgs {
    std::map<std::string, std::string> values; // options with a value
    std::set<std::string> flags;               // options without one
    std::vector<std::string> operands;
    std::string error;                         // empty when the words parse

    bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
    std::optional<std::string> Value(const std::string& name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
};

// withValue and flags name the options without their leading dashes.
ParsedArgs ParseArgs(const std::vector<std::string>& words, const std::set<std::string>& withValue,
                     const std::set<std::string>& flags);

} // namespace cli

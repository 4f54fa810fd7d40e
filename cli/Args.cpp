/*
 * Sorts command-line words into option values, flags and operands in one pass from left to right.
 * The first word that does not fit stops the pass with a message in error, and whatever was
 * gathered before it stays in the result. Callers therefore have to look at error before using the
 * rest.
 */
#include "Args.h"

namespace cli {

ParsedArgs ParseArgs(const std::vector<std::string>& words, const std::set<std::string>& withValue,
                     const std::set<std::string>& flags)
{
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // An empty word does not begin with a dash, so it counts as an operand.
        if (optionsEnded || word == "-" || word.rfind('-', 0) != 0) {
            parsed.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t dashes = word.rfind("--", 0) == 0 ? 2 : 1;
        std::string name = word.substr(dashes);
        std::optional<std::string> inlineValue;
        // The first '=' splits: "--a=b=c" gives the name "a" and the value "b=c".
        if (const std::size_t eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        if (dashes == 1 && name == "h") {
            name = "help";
        }
        if (withValue.count(name) != 0) {
            // Of two values for one option, one would be dropped unheard.
            if (parsed.values.count(name) != 0) {
                parsed.error = "--" + name + " dada mais de uma vez";
                return parsed;
            }
            if (inlineValue) {
                parsed.values[name] = *inlineValue;
            } else if (i + 1 < words.size()) {
                // The next word is taken whatever it looks like, even "--"; ++i keeps the loop
                // from reading it again.
                parsed.values[name] = words[++i];
            } else {
                parsed.error = "falta o valor de --" + name;
                return parsed;
            }
        } else if (flags.count(name) != 0 && !inlineValue) {
            parsed.flags.insert(name);
        } else {
            parsed.error = "opção desconhecida: " + word;
            return parsed;
        }
    }
    return parsed;
}

} // namespace cli

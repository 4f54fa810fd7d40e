/*
 * Parses a command's words against its own options plus formato and help, and reports usage errors
 * on standard error under the tool's name. ParseCommand hands back std::nullopt only when parsed
 * and format are ready for the caller to go on.
 */
#include "Commands.h"

#include "BandReport.h"

#include "Output.h"

#include <cstdio>
#include <unistd.h>

namespace cli {

void Complain(const std::string& message)
{
    std::fprintf(stderr, "cmc7: %s\n", message.c_str());
}

std::optional<int> ParseCommand(const CommandOptions& command, const std::vector<std::string>& words,
                                ParsedArgs& parsed, Format& format)
{
    std::set<std::string> withValue = command.withValue;
    withValue.insert("formato");
    std::set<std::string> flags = command.flags;
    flags.insert("help");
    parsed = ParseArgs(words, withValue, flags);
    const std::string name(command.name);
    if (parsed.error.empty() && !command.takesOperands && !parsed.operands.empty()) {
        parsed.error = "argumento inesperado: " + parsed.operands.front();
    }
    if (!parsed.error.empty()) {
        Complain(name + ": " + parsed.error + " (veja cmc7 " + name + " --help)");
        return kExitError;
    }
    // Help is tested after the syntax, so --help beside an unexpected operand still ends in
    // kExitError, and before the format name, so a bad --formato does not hide it.
    if (parsed.Has("help")) {
        WriteFully(STDOUT_FILENO, command.help);
        return kExitOk;
    }
    const std::string formatName = parsed.Value("formato").value_or("tsv");
    const std::optional<Format> parsedFormat = ParseFormat(formatName);
    if (!parsedFormat) {
        Complain(name + ": formato desconhecido: " + formatName + " (tsv, csv ou json)");
        return kExitError;
    }
    format = *parsedFormat;
    return std::nullopt;
}

} // namespace cli

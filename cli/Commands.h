// The tool's commands.  Each takes the words after its name and returns the
// exit status: 0 all well, 1 an invalid band or refused fields, 2 a usage
// or input error.
#pragma once

#include "Args.h"
#include "BandReport.h"
#include "SystemErrors.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli {

constexpr int kExitOk = 0;
constexpr int kExitInvalid = 1;
constexpr int kExitError = 2;

int Valida(const std::vector<std::string>& args);
int Gera(const std::vector<std::string>& args);
int Digitos(const std::vector<std::string>& args);

class Output;
// gera --arquivo on an open CSV file: a row per record to `out`; problems
// with the file itself go to standard error under `name`.
int GeraFromCsv(int fd, const std::string& name, Format format, Output& out);

// What a command accepts besides --formato and --help, which all take.
struct CommandOptions {
    const char* name;
    const char* help;
    std::set<std::string> withValue;
    std::set<std::string> flags;
    bool takesOperands = false;
};

// Parses a command's words.  Returns the exit status when the command ends
// here: after its help, or after a usage error has been reported.
std::optional<int> ParseCommand(const CommandOptions& command, const std::vector<std::string>& words,
                                ParsedArgs& parsed, Format& format);

// "cmc7: <message>" on standard error.
void Complain(const std::string& message);

} // namespace cli

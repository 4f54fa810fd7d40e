// The tool's commands.  Each takes the words after its name and returns the
// exit status: 0 all well, 1 an invalid band or refused fields, 2 a usage
// or input error.
#pragma once

#include <string>
#include <vector>

namespace cli {

constexpr int kExitOk = 0;
constexpr int kExitInvalid = 1;
constexpr int kExitError = 2;

int Valida(const std::vector<std::string>& args);
int Gera(const std::vector<std::string>& args);
int Digitos(const std::vector<std::string>& args);

// "cmc7: <message>" on standard error.
void Complain(const std::string& message);
// The Portuguese message for an errno from opening or reading a file.
std::string ErrnoText(int error);

} // namespace cli

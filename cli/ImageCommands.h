// The tool's picture commands: drawing a band and reading bands back from
// picture files.  Same conventions as the other commands (Commands.h).
#pragma once

#include <string>
#include <vector>

namespace cli {

int Desenha(const std::vector<std::string>& args);
int LeImagem(const std::vector<std::string>& args);

} // namespace cli

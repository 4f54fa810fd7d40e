// The tool's picture commands: drawing a band and reading bands back from
// picture files.  Same conventions as the other commands (Commands.h).
#pragma once

#include <string>
#include <vector>

namespace cli {

int Desenha(const std::vector<std::string>& args);
int LeImagem(const std::vector<std::string>& args);

// Runs a picture command in the program cmc7-imagens, which links the
// picture libraries; returns only when that program cannot be run.
int RunImageCommand(const std::string& command, const std::vector<std::string>& args);

} // namespace cli

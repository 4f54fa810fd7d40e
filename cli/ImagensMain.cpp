// cmc7-imagens: the tool's picture commands, desenha and le-imagem, which
// cmc7 hands over to this program (see ImageHelper.cpp).
#include "Commands.h"
#include "ImageCommands.h"
#include "SystemErrors.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN); // a closed output pipe shows up as EPIPE
    std::signal(SIGXFSZ, SIG_IGN); // a file size limit shows up as EFBIG
    return cli::RunTellingRefusals([&] {
        const std::vector<std::string> words(argv + 1, argv + argc);
        const std::string command = words.empty() ? "" : words.front();
        const std::vector<std::string> rest(words.begin() + (words.empty() ? 0 : 1), words.end());
        if (command == "desenha") {
            return cli::Desenha(rest);
        }
        if (command == "le-imagem") {
            return cli::LeImagem(rest);
        }
        cli::Complain("cmc7-imagens faz parte do cmc7: use cmc7 desenha ou cmc7 le-imagem");
        return cli::kExitError;
    });
}

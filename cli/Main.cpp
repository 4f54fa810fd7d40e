// cmc7: the CMC-7 band of Brazilian cheques on the command line, for batch
// work: validate and split files of captured bands, generate bands, compute
// the top line's check digits, draw a band and read bands from pictures.
#include "Commands.h"
#include "ImageCommands.h"
#include "Output.h"
#include "SystemErrors.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef CMC7_VERSION
#define CMC7_VERSION "desconhecida"
#endif


namespace {

constexpr const char* kUsage =
    "Uso: cmc7 COMANDO [OPÇÕES]\n"
    "A banda magnética CMC-7 dos cheques brasileiros, em lote.\n"
    "\n"
    "Comandos:\n"
    "  valida [ARQUIVO...]   julga cada linha como banda capturada e separa\n"
    "                        compe, banco, agência, cheque e conta\n"
    "  gera                  gera a banda a partir da linha superior do cheque\n"
    "  digitos               dígito da agência e C1, C2, C3 da linha superior\n"
    "  desenha               desenha a banda em SVG, PNG, JPEG ou TIFF\n"
    "  le-imagem ARQUIVO...  lê a banda em imagens PNG, JPEG, TIFF ou WebP\n"
    "\n"
    "  cmc7 COMANDO --help   ajuda de cada comando\n"
    "  cmc7 --version        versão\n"
    "\n"
    "Exemplos:\n"
    "  cmc7 valida capturas.txt > bandas.tsv\n"
    "  cmc7 gera --banco 237 --agencia 2862 --compe 48 --cheque 173 \\\n"
    "            --conta 98264 --prefixo 466\n"
    "  cmc7 digitos --compe 18 --banco 341 --agencia 123\n"
    "  cmc7 desenha --banda '<23728624<0480001735>946600982642:' --saida b.png\n"
    "  cmc7 le-imagem cheques.tif\n";

} // namespace

namespace {

int Run(const std::vector<std::string>& words)
{
    if (words.empty()) {
        std::fputs(kUsage, stderr);
        return cli::kExitError;
    }
    const std::string& command = words.front();
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (command == "--help" || command == "-h" || command == "ajuda") {
        cli::WriteFully(STDOUT_FILENO, kUsage);
        return cli::kExitOk;
    }
    if (command == "--version") {
        cli::WriteFully(STDOUT_FILENO, "cmc7 " CMC7_VERSION "\n");
        return cli::kExitOk;
    }
    if (command == "valida") {
        return cli::Valida(rest);
    }
    if (command == "gera") {
        return cli::Gera(rest);
    }
    if (command == "digitos") {
        return cli::Digitos(rest);
    }
    if (command == "desenha" || command == "le-imagem") {
        return cli::RunImageCommand(command, rest);
    }
    cli::Complain("comando desconhecido: " + command + " (valida, gera, digitos, desenha ou le-imagem; veja cmc7 --help)");
    return cli::kExitError;
}

} // namespace

int main(int argc, char** argv)
{
    // A closed output pipe shows up as EPIPE on write, handled there.
    std::signal(SIGPIPE, SIG_IGN);
    // Output past the file-size limit (ulimit -f) shows up as EFBIG on
    // write, told as a write error, rather than killing the tool unheard.
    std::signal(SIGXFSZ, SIG_IGN);
    // What the system refuses (memory, threads) is told in the tool's own
    // words rather than the library's English ones.
    return cli::RunTellingRefusals([&] { return Run(std::vector<std::string>(argv + 1, argv + argc)); });
}

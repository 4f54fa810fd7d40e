// cmc7 desenha: the band as printed strokes, as SVG (in millimetres) or as
// a picture file at a chosen resolution.
#include "BandDrawing.h"
#include "Commands.h"
#include "ImageCommands.h"
#include "ImageFiles.h"
#include "Output.h"
#include "Stop.h"
#include "SystemErrors.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

constexpr const char* kHelp =
    "Uso: cmc7 desenha --banda TEXTO [--dpi 300] [--saida ARQUIVO] [--sem-brancos]\n"
    "Desenha a banda CMC-7 como os traços impressos no cheque, para exibição e\n"
    "testes (não é uma impressão para o banco, que pede tinta magnética e a\n"
    "fonte certificada). Os traços seguem o contorno de cada caractere, para\n"
    "que se leia a olho, e a banda ocupa 36 posições, como no cheque: uma em\n"
    "branco depois do segundo < e outra depois do >.\n"
    "\n"
    "  --banda TEXTO     a banda, com dígitos e os símbolos < > :\n"
    "                    (- lê a banda da entrada padrão, uma linha)\n"
    "  --dpi N           resolução da imagem, de 72 a 2400 (padrão 300)\n"
    "  --saida ARQUIVO   o formato vem da extensão: .svg (em milímetros),\n"
    "                    .png, .jpg/.jpeg (qualidade 95) ou .tif/.tiff\n"
    "                    (Group 4, preto e branco, como gravam os scanners\n"
    "                    de cheque); sem --saida, o SVG vai para a saída\n"
    "                    padrão, e um dispositivo sem extensão (/dev/stdout)\n"
    "                    também recebe o SVG\n"
    "  --sem-brancos     sem as duas posições em branco (34 posições)\n"
    "  --help            esta ajuda\n"
    "\n"
    "A banda que o gera produz:\n"
    "  cmc7 gera --banco 237 --agencia 2862 --compe 48 --cheque 173 \\\n"
    "            --conta 98264 | cmc7 desenha --banda - --saida banda.png\n"
    "\n"
    "O arquivo só aparece inteiro: é gravado ao lado e renomeado no fim.\n"
    "Saída: 0 desenhada, 2 banda que não se desenha, erro de uso ou de escrita.\n";

enum class Tipo { Svg, Png, Jpeg, Tiff };

// The file type its name's extension gives, if any.
std::optional<Tipo> TipoPelaExtensao(std::string_view nome)
{
    const std::size_t ponto = nome.rfind('.');
    // A dot with a slash after it belongs to a directory: in "fotos.d/banda" the last dot is at 5
    // and a slash follows at 7, so the name has no extension.
    if (ponto == std::string_view::npos || nome.find('/', ponto) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string ext(nome.substr(ponto + 1));
    // Lowers ASCII letters only, whatever the locale: 'P' (80) becomes 'p' (112), so .PNG and .png
    // give the same type.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    if (ext == "svg") {
        return Tipo::Svg;
    }
    if (ext == "png") {
        return Tipo::Png;
    }
    if (ext == "jpg" || ext == "jpeg") {
        return Tipo::Jpeg;
    }
    if (ext == "tif" || ext == "tiff") {
        return Tipo::Tiff;
    }
    return std::nullopt;
}

// The band from standard input: its one line, without the line end.
// Returns an error text instead when there is none or more than one.
std::string BandaDaEntrada(std::string& banda)
{
    std::string tudo;
    char bloco[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, bloco, sizeof bloco);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return "entrada padrão: " + ErrnoText(errno);
        }
        if (n == 0) {
            break;
        }
        tudo.append(bloco, static_cast<std::size_t>(n));
        // Keeps an endless input from filling memory. The test follows the append, so exactly
        // 65536 bytes still pass and the buffer never holds more than 65536 + 4096 = 69632.
        if (tudo.size() > 65536) {
            return "entrada padrão: longa demais para uma banda";
        }
    }
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    // Blank lines are dropped and a CR before the LF goes with it: "A\r\n\nB" leaves the two lines
    // A and B. Without a final LF, fim is the size, and inicio then passes it and ends the loop.
    while (inicio < tudo.size()) {
        std::size_t fim = tudo.find('\n', inicio);
        if (fim == std::string::npos) {
            fim = tudo.size();
        }
        std::string linha = tudo.substr(inicio, fim - inicio);
        if (!linha.empty() && linha.back() == '\r') {
            linha.pop_back();
        }
        if (!linha.empty()) {
            linhas.push_back(std::move(linha));
        }
        inicio = fim + 1;
    }
    if (linhas.empty()) {
        return "nenhuma banda na entrada padrão";
    }
    if (linhas.size() > 1) {
        return "a entrada padrão tem " + std::to_string(linhas.size()) + " linhas; desenha uma banda por vez";
    }
    // The caller's string changes only here, once exactly one line is known to exist; an empty
    // return text means success.
    banda = linhas.front();
    return {};
}

// Writes everything to an open descriptor; an error text on failure.
std::string EscreveTudo(int fd, std::string_view bytes)
{
    // A write may take only part of the bytes, as on a pipe, so the view shrinks by what was taken
    // until nothing is left.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ErrnoText(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Writes the file whole or not at all: into a hidden file beside it, then
// renamed over it.  A device or a pipe (/dev/null, a FIFO) is written in
// place, and a symbolic link keeps pointing where it did.
std::string Grava(const std::string& caminho, std::string_view bytes)
{
    std::string destino = caminho;
    struct stat st {};
    if (::stat(caminho.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return ErrnoText(EISDIR);
        }
        // Renaming over a device or a FIFO would replace it with a regular file, so the bytes go
        // straight into it. It already exists, hence no O_CREAT.
        if (!S_ISREG(st.st_mode)) {
            const int fd = ::open(caminho.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                return ErrnoText(errno);
            }
            std::string erro = EscreveTudo(fd, bytes);
            // Closing can report a write failure that came late. An earlier error is kept, since
            // it is nearer the cause.
            if (::close(fd) != 0 && erro.empty()) {
                erro = ErrnoText(errno);
            }
            return erro;
        }
        // The rename must land on the file a link points to, or it would replace the link itself.
        // realpath allocates the result, so it is freed here.
        if (char* real = ::realpath(caminho.c_str(), nullptr)) {
            destino = real;
            std::free(real);
        }
    }
    const std::size_t barra = destino.rfind('/');
    // The hidden file must share the target's directory, because rename does not cross file
    // systems. "banda.png" gives ".", "/banda.png" gives "/" and "saida/banda.png" gives "saida".
    const std::string pasta = barra == std::string::npos ? "." : barra == 0 ? "/" : destino.substr(0, barra);
    const std::string nome = barra == std::string::npos ? destino : destino.substr(barra + 1);
    std::string temporario = pasta + "/." + nome + ".XXXXXX";
    // mkostemp writes the chosen name over the six X's, so temporario must be writable and from
    // here on names the real file, for the rename and the unlink. It creates the file with mode
    // 0600, which the fchmod below widens.
    const int fd = ::mkostemp(temporario.data(), O_CLOEXEC);
    if (fd < 0) {
        return ErrnoText(errno);
    }
    // The mode a new file would get.
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    ::fchmod(fd, 0666 & ~mascara);
    std::string erro = EscreveTudo(fd, bytes);
    // The data is flushed before the rename, so that a system crash does not leave the final name
    // on a file with missing contents.
    if (erro.empty() && ::fsync(fd) != 0) {
        erro = ErrnoText(errno);
    }
    if (::close(fd) != 0 && erro.empty()) {
        erro = ErrnoText(errno);
    }
    // Stopped meanwhile (Ctrl-C, SIGTERM): the hidden file goes, the old
    // file stays.
    if (erro.empty() && StopSignal() != 0) {
        erro = StopMessage(StopSignal());
    }
    // Reached without an error only if writing, flushing and closing all worked and no stop came.
    // The rename swaps the file in one step, so a reader sees the old one or the new one. On
    // success erro stays empty and the unlink below is skipped.
    if (erro.empty() && ::rename(temporario.c_str(), destino.c_str()) != 0) {
        erro = ErrnoText(errno);
    }
    if (!erro.empty()) {
        ::unlink(temporario.c_str());
    }
    return erro;
}

} // namespace

// Checks the options, draws the whole band in memory and only then opens the output, so a band
// that cannot be drawn leaves an existing file as it was.
int Desenha(const std::vector<std::string>& args)
{
    ParsedArgs parsed;
    Format ignorado = Format::Tsv;
    // takesOperands keeps its default of false, so a stray word such as "cmc7 desenha banda.png"
    // is refused there. ignorado only fills the parameter.
    if (const auto status = ParseCommand({"desenha", kHelp, {"banda", "dpi", "saida"}, {"sem-brancos"}}, args, parsed, ignorado)) {
        return *status;
    }
    const auto uso = [](const std::string& mensagem) {
        Complain("desenha: " + mensagem + " (veja cmc7 desenha --help)");
        return kExitError;
    };
    // Every command takes --formato; a drawing has its format from --saida.
    if (parsed.Value("formato")) {
        return uso("--formato não se aplica: o formato vem da extensão de --saida");
    }
    std::optional<std::string> banda = parsed.Value("banda");
    if (!banda) {
        return uso("falta --banda");
    }
    if (*banda == "-") {
        const std::string erro = BandaDaEntrada(*banda);
        if (!erro.empty()) {
            Complain("desenha: " + erro);
            return kExitError;
        }
    }
    double dpi = 300;
    if (const auto texto = parsed.Value("dpi")) {
        char* fim = nullptr;
        // strtod sets errno when a value is out of range but does not clear it on success, so an
        // old value would look like a failure.
        errno = 0;
        dpi = std::strtod(texto->c_str(), &fim);
        // fim must reach the end of the text: "300dpi" stops after three characters and is
        // refused. NaN needs the isfinite test, because it compares false with both limits.
        if (texto->empty() || fim != texto->c_str() + texto->size() || errno != 0 || !std::isfinite(dpi) ||
            dpi < 72 || dpi > 2400) {
            return uso("resolução inválida: " + *texto + " (de 72 a 2400 dpi)");
        }
    }
    const std::optional<std::string> saida = parsed.Value("saida");
    Tipo tipo = Tipo::Svg;
    if (saida) {
        // A device or a pipe named without an extension (/dev/stdout) takes
        // the SVG, as standard output does.
        struct stat st {};
        const bool dispositivo = ::stat(saida->c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
        // A FIFO named banda.png still gets a PNG; only a device or pipe whose extension is
        // missing or unknown falls back to SVG. A regular or new file in that case is refused.
        const auto t = dispositivo ? TipoPelaExtensao(*saida).value_or(Tipo::Svg) : TipoPelaExtensao(*saida);
        if (!t) {
            return uso("extensão desconhecida em " + *saida + " (.svg, .png, .jpg ou .tif)");
        }
        tipo = *t;
    }

    cmc7::OpcoesDesenho opcoes;
    opcoes.Brancos = !parsed.Has("sem-brancos");
    cmc7::ErroDesenho erroDesenho;
    std::string bytes;
    if (tipo == Tipo::Svg) {
        std::optional<std::string> svg = cmc7::DesenhaSvg(*banda, opcoes, &erroDesenho);
        if (!svg) {
            Complain("desenha: " + erroDesenho.Mensagem);
            return kExitError;
        }
        bytes = std::move(*svg);
    } else {
        const std::optional<cmc7::GrayImage> imagem = cmc7::DesenhaImagem(*banda, dpi, opcoes, &erroDesenho);
        if (!imagem) {
            Complain("desenha: " + erroDesenho.Mensagem);
            return kExitError;
        }
        std::vector<std::uint8_t> codificado;
        std::string erro;
        bool ok = false;
        if (tipo == Tipo::Png) {
            ok = cmc7::CodificaPng(imagem->view(), dpi, codificado, erro);
        } else if (tipo == Tipo::Jpeg) {
            ok = cmc7::CodificaJpeg(imagem->view(), 95, codificado, erro, dpi);
        } else {
            const cmc7::ImageView paginas[] = {imagem->view()};
            ok = cmc7::CodificaTiff(paginas, true, codificado, erro, dpi);
        }
        if (!ok) {
            Complain("desenha: " + *saida + ": " + erro);
            return kExitError;
        }
        bytes.assign(codificado.begin(), codificado.end());
    }
    // Only SVG gets here, since tipo leaves its initial value only when --saida is given. The same
    // rule lets the image branch use *saida in its message.
    if (!saida) {
        WriteFully(STDOUT_FILENO, bytes);
        return kExitOk;
    }
    // Signals are caught before the hidden file exists: one that ended the process during Grava
    // would leave that file behind, whereas a caught one lets it reach its unlink.
    CatchStopSignals();
    const std::string erro = Grava(*saida, bytes);
    // Tested before erro, because Grava returns a stop as an error text too, and a stop has its
    // own exit status instead of kExitError.
    if (const int stop = StopSignal()) {
        std::fprintf(stderr, "%s\n", StopMessage(stop).c_str());
        return StopStatus(stop);
    }
    if (!erro.empty()) {
        Complain("desenha: " + *saida + ": " + erro);
        return kExitError;
    }
    return kExitOk;
}

} // namespace cli

// Writes generated pictures of the band, for camera clips, test photos and
// trying the reader by hand:
//
//   cmc7_make_pictures [options] FILE.pgm
//     --banda TEXT        the band drawn (default a valid Brazilian band)
//     --dpi N             pixels per inch on the paper (default 300)
//     --faixa             the band alone on a strip, not a whole cheque
//     --sem-texto         no printed text or handwriting above the band
//     --fundo             a light patterned background
//     --rotacao GRAUS     --perspectiva 0..0.3   --desfoque MM   --ruido N
//     --luz 0..1          --quebrados 0..1       --caneta        --borrado I
//     --bitonal           --largura W --altura H --semente N
//     --sem-brancos       without the blank positions after the second '<' and '>'
//     --sem-contornos     strokes at full height, not cut to the outlines
//     --impressao-exata   the nominal print (no ink spread, cut or scale varied)
//     --camera N          taken at N dpi, then made smaller to --dpi
//     --reducao COMO      how: area (default), vizinho or bilinear (sampled, not smoothed),
//                         bicubica or lanczos (an editor's filter, edges sharpened)
//
// Prints the band's corners in the picture (x y, reading order).  Writes
// binary PGM, which every picture tool reads.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "BandDrawing.h"
#include "SyntheticPictures.h"

namespace {

int Uso()
{
    std::fputs("uso: cmc7_make_pictures [--banda TEXTO] [--dpi N] [--faixa] [--sem-texto] [--fundo]\n"
               "  [--rotacao GRAUS] [--perspectiva P] [--desfoque MM] [--ruido N] [--luz L]\n"
               "  [--quebrados F] [--caneta] [--borrado I] [--bitonal] [--largura W] [--altura H]\n"
               "  [--sem-brancos] [--sem-contornos] [--impressao-exata]\n"
               "  [--camera DPI [--reducao area|vizinho|bilinear|bicubica|lanczos]]\n"
               "  [--semente N] ARQUIVO.pgm\n",
               stderr);
    return 2;
}

bool Numero(const char* s, double& v)
{
    char* fim = nullptr;
    v = std::strtod(s, &fim);
    return fim != s && *fim == '\0';
}

} // namespace

int main(int argc, char** argv)
{
    cmc7::sintetico::Cena cena;
    std::string saida;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const auto valor = [&](double& v) { return i + 1 < argc && Numero(argv[++i], v); };
        double v = 0;
        if (a == "--faixa") {
            cena.Cheque = false;
        } else if (a == "--sem-texto") {
            cena.TextoAcima = false;
        } else if (a == "--fundo") {
            cena.Fundo = true;
        } else if (a == "--caneta") {
            cena.LinhaCaneta = true;
        } else if (a == "--bitonal") {
            cena.Bitonal = true;
        } else if (a == "--sem-brancos") {
            cena.Brancos = false;
        } else if (a == "--sem-contornos") {
            cena.Contornos = false;
        } else if (a == "--impressao-exata") {
            cena.Impressao = false;
        } else if (a == "--banda" && i + 1 < argc) {
            cena.Banda = argv[++i];
        } else if (a == "--dpi" && valor(v) && v >= 50 && v <= 2400) {
            cena.Dpi = v;
        } else if (a == "--camera" && valor(v) && v >= 50 && v <= 2400) {
            cena.DpiCamera = v;
        } else if (a == "--reducao" && i + 1 < argc) {
            const std::string_view como = argv[++i];
            if (como == "area") {
                cena.ComoReduz = cmc7::sintetico::Reducao::PorArea;
            } else if (como == "vizinho") {
                cena.ComoReduz = cmc7::sintetico::Reducao::Vizinho;
            } else if (como == "bilinear") {
                cena.ComoReduz = cmc7::sintetico::Reducao::Bilinear;
            } else if (como == "bicubica") {
                cena.ComoReduz = cmc7::sintetico::Reducao::Bicubica;
            } else if (como == "lanczos") {
                cena.ComoReduz = cmc7::sintetico::Reducao::Lanczos;
            } else {
                return Uso();
            }
        } else if (a == "--rotacao" && valor(v)) {
            cena.RotacaoGraus = v;
        } else if (a == "--perspectiva" && valor(v) && v >= 0 && v <= 0.5) {
            cena.Perspectiva = v;
        } else if (a == "--desfoque" && valor(v) && v >= 0 && v <= 1) {
            cena.DesfoqueMm = v;
        } else if (a == "--ruido" && valor(v) && v >= 0) {
            cena.Ruido = v;
        } else if (a == "--luz" && valor(v) && v >= 0 && v <= 1) {
            cena.Luz = v;
        } else if (a == "--quebrados" && valor(v) && v >= 0 && v <= 1) {
            cena.TracosQuebrados = v;
        } else if (a == "--borrado" && valor(v)) {
            cena.Borrado = static_cast<int>(v);
        } else if (a == "--largura" && valor(v) && v >= 1 && v <= 20000) {
            cena.Largura = static_cast<int>(v);
        } else if (a == "--altura" && valor(v) && v >= 1 && v <= 20000) {
            cena.Altura = static_cast<int>(v);
        } else if (a == "--semente" && valor(v) && v >= 0) {
            cena.Semente = static_cast<std::uint32_t>(v);
        } else if (!a.empty() && a[0] != '-' && saida.empty()) {
            saida = a;
        } else {
            return Uso();
        }
    }
    if (saida.empty()) {
        return Uso();
    }
    for (std::size_t i = 0; i < cena.Banda.size(); ++i) {
        if (!cmc7::PodeDesenhar(cena.Banda[i])) {
            std::fprintf(stderr, "cmc7_make_pictures: o caractere na posição %zu não existe na banda\n", i + 1);
            return 2;
        }
    }
    const cmc7::sintetico::Figura fig = cmc7::sintetico::Gera(cena);
    if (!cmc7::sintetico::GravaPgm(saida, fig.Imagem)) {
        std::fprintf(stderr, "cmc7_make_pictures: falha ao gravar %s\n", saida.c_str());
        return 1;
    }
    for (const cmc7::Ponto& p : fig.Cantos) {
        std::printf("%.1f %.1f\n", p.x, p.y);
    }
    return 0;
}

// The native reader over a matrix of generated pictures, each also written
// as PGM so that another build of the reader (the WebAssembly package, in
// bench/web-camera-bench.mjs) reads exactly the same pixels:
//
//   cmc7_read_pictures FOLDER
//   cmc7_read_pictures --le FILE.pgm...
//
// One line per picture on standard output, tab-separated: the PGM file,
// the band drawn, the text read ("" when none) and 1 when it was read
// (found, every character confident, check digits right), else 0.  With
// --le, the given pictures are read instead, each several times, and each
// line gives the file, the text read, 1 or 0, and the median milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BandReader.h"
#include "SyntheticPictures.h"

namespace {

bool EscrevePgm(const std::string& caminho, const cmc7::GrayImage& imagem)
{
    std::FILE* f = std::fopen(caminho.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    std::fprintf(f, "P5\n%d %d\n255\n", imagem.width, imagem.height);
    const bool ok = std::fwrite(imagem.pixels.data(), 1, imagem.pixels.size(), f) == imagem.pixels.size();
    return std::fclose(f) == 0 && ok;
}

// A binary 8-bit PGM as written by EscrevePgm (no comments).
bool LePgm(const char* caminho, cmc7::GrayImage& imagem)
{
    std::FILE* f = std::fopen(caminho, "rb");
    if (f == nullptr) {
        return false;
    }
    int w = 0;
    int h = 0;
    int maximo = 0;
    bool ok = std::fscanf(f, "P5 %d %d %d", &w, &h, &maximo) == 3 && maximo == 255 && w > 0 && h > 0 &&
              std::fgetc(f) != EOF;
    if (ok) {
        imagem = cmc7::GrayImage(w, h);
        ok = std::fread(imagem.pixels.data(), 1, imagem.pixels.size(), f) == imagem.pixels.size();
    }
    std::fclose(f);
    return ok;
}

int Le(int n, char** arquivos)
{
    for (int i = 0; i < n; ++i) {
        cmc7::GrayImage imagem;
        if (!LePgm(arquivos[i], imagem)) {
            std::fprintf(stderr, "cmc7_read_pictures: não foi possível ler %s\n", arquivos[i]);
            return 2;
        }
        std::vector<double> ms;
        cmc7::BandaLida r;
        for (int k = 0; k < 5; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            r = cmc7::LeBandaImagem(imagem.view());
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%s\t%s\t%d\t%.2f\n", arquivos[i], r.Texto.c_str(), r.Lida() ? 1 : 0, ms[ms.size() / 2]);
    }
    return 0;
}

std::vector<cmc7::sintetico::Cena> Matriz()
{
    const char* bandas[] = {"<23728624<0480001735>946600982642:", "<34101234<0180000055>800000000000:",
                            "<00100266<0180123456>300012345674:"};
    std::vector<cmc7::sintetico::Cena> cenas;
    std::uint32_t semente = 1;
    const auto cena = [&](double dpi) {
        cmc7::sintetico::Cena c;
        c.Banda = bandas[semente % 3];
        c.Dpi = dpi;
        c.Semente = semente++;
        return c;
    };
    for (const double dpi : {200.0, 250.0, 300.0, 400.0}) {
        for (const double rotacao : {0.0, -6.0, 4.0, 180.0, 90.0}) {
            cmc7::sintetico::Cena c = cena(dpi);
            c.RotacaoGraus = rotacao;
            cenas.push_back(c);
        }
        for (const double desfoque : {0.05, 0.08}) {
            cmc7::sintetico::Cena c = cena(dpi);
            c.DesfoqueMm = desfoque;
            cenas.push_back(c);
        }
        cmc7::sintetico::Cena caneta = cena(dpi);
        caneta.LinhaCaneta = true;
        cenas.push_back(caneta);
        cmc7::sintetico::Cena quebrados = cena(dpi);
        quebrados.TracosQuebrados = 0.2;
        quebrados.Fundo = true;
        cenas.push_back(quebrados);
        cmc7::sintetico::Cena borrado = cena(dpi);
        borrado.Borrado = 14;
        cenas.push_back(borrado);
    }
    // Hand-held photos: perspective, uneven light, noise, a little blur, and
    // camera frames of 1280 x 720 with the cheque filling them.
    for (int i = 0; i < 8; ++i) {
        cmc7::sintetico::Cena c = cena(190 + 10 * (i % 4));
        c.Perspectiva = 0.04 + 0.02 * (i % 3);
        c.RotacaoGraus = (i % 5) - 2;
        c.Luz = 0.3;
        c.Ruido = 4;
        c.DesfoqueMm = 0.03;
        cenas.push_back(c);
        cmc7::sintetico::Cena q = cena(240 + 10 * (i % 4));
        q.Largura = 1280;
        q.Altura = 720;
        q.RotacaoGraus = (i % 5) - 2;
        q.Perspectiva = 0.03 * (i % 3);
        q.Ruido = 3;
        q.Luz = 0.3;
        cenas.push_back(q);
    }
    return cenas;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--le") == 0) {
        return Le(argc - 2, argv + 2);
    }
    if (argc != 2) {
        std::fputs("uso: cmc7_read_pictures PASTA | --le ARQUIVO.pgm...\n", stderr);
        return 2;
    }
    const std::string pasta = argv[1];
    int n = 0;
    for (const cmc7::sintetico::Cena& c : Matriz()) {
        const cmc7::sintetico::Figura f = cmc7::sintetico::Gera(c);
        char nome[32];
        std::snprintf(nome, sizeof nome, "/%03d.pgm", n++);
        const std::string caminho = pasta + nome;
        if (!EscrevePgm(caminho, f.Imagem)) {
            std::fprintf(stderr, "cmc7_read_pictures: não foi possível escrever %s\n", caminho.c_str());
            return 2;
        }
        const cmc7::BandaLida r = cmc7::LeBandaImagem(f.Imagem.view());
        std::printf("%s\t%s\t%s\t%d\n", caminho.c_str(), c.Banda.c_str(), r.Texto.c_str(), r.Lida() ? 1 : 0);
    }
    return 0;
}

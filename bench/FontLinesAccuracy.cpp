// The reader over lines rendered in a CMC-7 font by a third party
// (../shared/data/cmc7-font-lines, BSD 3-Clause, copyright 2019
// DoubangoTelecom): at their own resolution, and scaled down to 200, 150,
// 125, 100 and 85 dpi with blur, noise and JPEG; and at 100 and 85 dpi made
// smaller by sampling (the nearest pixel or the four around), as some apps do.
//
//   cmc7_font_lines_bench [PRIMEIRA [ULTIMA [SEMENTE]]]
//
// Lines PRIMEIRA to ULTIMA (400 to 599 by default: the outline model is
// trained on lines 0 to 399 only).  These lines are not cheque bands (their
// groups and blanks vary), so each is scored as a line of characters: the
// text read, blanks left out, against the line's characters.  A character
// is exact, uncertain ('?', or missing), or wrong (another character given
// with confidence, or one given where there is none).  A line is exact when
// every character is.  Prints a Markdown table.  CMC7_BENCH_VERBOSE=1 names
// each line not read exactly; CMC7_BENCH_SALVA=DIR also writes it there as
// PGM (ROW-linhaN.pgm, ROW counted from 0).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "BandReader.h"
#include "CharacterScore.h"
#include "FontLines.h"

using cmc7::bench::Placar;
using cmc7::bench::Pontua;

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        char* fim = nullptr;
        (void)std::strtol(argv[i], &fim, 10);
        if (fim == argv[i] || *fim != '\0') {
            const bool ajuda = std::string(argv[i]) == "--help";
            std::fprintf(ajuda ? stdout : stderr, "uso: cmc7_font_lines_bench [PRIMEIRA [ULTIMA [SEMENTE]]]\n"
                                 "  linhas PRIMEIRA a ULTIMA (400 a 599: as que o modelo de contornos nunca viu)\n");
            return ajuda ? 0 : 2;
        }
    }
    const int primeira = argc > 1 ? std::atoi(argv[1]) : 400;
    const int ultima = argc > 2 ? std::atoi(argv[2]) : 599;
    cmc7::sintetico::Aleatorio rnd(static_cast<std::uint32_t>(argc > 3 ? std::atoi(argv[3]) : 11));
    const std::vector<cmc7::bench::LinhaFonte> linhas = cmc7::bench::LinhasFonte(cmc7::bench::PastaLinhasFonte());
    if (linhas.empty()) {
        std::fprintf(stderr, "cmc7_font_lines_bench: nenhuma linha em %s (defina CMC7_LINHAS_FONTE)\n",
                     cmc7::bench::PastaLinhasFonte().c_str());
        return 2;
    }
    struct Linha {
        const char* nome;
        double dpi;
        bool degrada;
        bool amostrada = false; // made smaller by sampling, not by area
    };
    const Linha casos[] = {
        {"própria (~352 dpi), sem degradação", cmc7::bench::DpiLinhasFonte, false},
        {"200 dpi", 200, true},
        {"150 dpi", 150, true},
        {"125 dpi", 125, true},
        {"100 dpi", 100, true},
        {"85 dpi", 85, true},
        {"100 dpi, reduzida por amostragem", 100, true, true},
        {"85 dpi, reduzida por amostragem", 85, true, true},
    };
    const bool verboso = std::getenv("CMC7_BENCH_VERBOSE") != nullptr;
    std::printf("| linhas da fonte | caracteres exatos | incertos | errados com confiança | linhas exatas | linhas com erro | ms por linha |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    std::vector<cmc7::GrayImage> originais;
    std::vector<std::string> textos;
    for (int i = primeira; i <= ultima && i < static_cast<int>(linhas.size()); ++i) {
        originais.push_back(cmc7::bench::LeCinza(linhas[static_cast<std::size_t>(i)].Arquivo));
        textos.push_back(linhas[static_cast<std::size_t>(i)].Texto);
    }
    for (const Linha& c : casos) {
        Placar p;
        for (std::size_t i = 0; i < originais.size(); ++i) {
            cmc7::bench::Degradacao d;
            d.Dpi = c.dpi;
            if (c.degrada) {
                d.DesfoqueMm = rnd.Entre(0.03, 0.08);
                d.Ruido = rnd.Entre(0, 6);
                d.Jpeg = static_cast<int>(rnd.Entre(60, 90));
            }
            if (c.amostrada) {
                d.ComoReduz = i % 2 == 0 ? cmc7::sintetico::Reducao::Vizinho : cmc7::sintetico::Reducao::Bilinear;
            }
            const cmc7::GrayImage img = cmc7::bench::Degrada(originais[i], d, rnd);
            const std::clock_t t0 = std::clock();
            const cmc7::BandaLida b = cmc7::LeBandaImagem(img.view());
            p.ms += 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
            const long antes = p.exatos;
            Pontua(b.Texto, textos[i], p);
            if (const char* pasta = std::getenv("CMC7_BENCH_SALVA"); pasta != nullptr && p.exatos - antes != static_cast<long>(textos[i].size())) {
                // The lines not read whole, as PGM, to look at.
                (void)cmc7::sintetico::GravaPgm(std::string(pasta) + "/" + std::to_string(&c - casos) + "-linha" +
                                                    std::to_string(primeira + static_cast<int>(i)) + ".pgm",
                                                img);
            }
            if (verboso && p.exatos - antes != static_cast<long>(textos[i].size())) {
                std::fprintf(stderr, "%s linha %zu\n  %s\n  %s\n", c.nome, static_cast<std::size_t>(primeira) + i, textos[i].c_str(), b.Texto.c_str());
            }
        }
        const double total = static_cast<double>(p.exatos + p.incertos + p.errados);
        std::printf("| %s | %.2f%% | %.2f%% | %ld | %.1f%% | %ld | %.1f |\n", c.nome, 100.0 * static_cast<double>(p.exatos) / total,
                    100.0 * static_cast<double>(p.incertos) / total, p.errados,
                    100.0 * static_cast<double>(p.linhasExatas) / static_cast<double>(p.linhas), p.linhasErradas,
                    p.ms / static_cast<double>(p.linhas));
        std::fflush(stdout);
    }
    return 0;
}

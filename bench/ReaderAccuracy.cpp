// The reader's accuracy over a generated degradation matrix, and its speed
// on a 300-dpi cheque and a 12-megapixel photo.
//
//   cmc7_reader_bench [PICTURES_PER_ROW] [SEED]
//
// Each row draws PICTURES_PER_ROW cheques with random valid bands under
// one kind of degradation (random within the row's range), reads them, and
// counts exact reads, rejections (not read, or characters uncertain) and
// wrong bands (read as valid with a text other than the one drawn).  Also
// counts confident characters that are wrong, the finer sign of trouble.
// Prints a Markdown table.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "BandReader.h"
#include "CMC7.h"
#include "SyntheticPictures.h"

namespace {

using cmc7::sintetico::Aleatorio;
using cmc7::sintetico::Cena;

std::string Digitos(Aleatorio& r, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += static_cast<char>('0' + r.Proximo() % 10);
    }
    return s;
}

std::string BandaAleatoria(Aleatorio& r)
{
    return TCMC7::GeraCMC7(Digitos(r, 3), Digitos(r, 4), Digitos(r, 3), Digitos(r, 6), Digitos(r, 10), "5", "");
}

struct Linha {
    const char* nome;
    std::function<void(Cena&, Aleatorio&)> prepara;
};

double Quarto(Aleatorio& r) { return 90.0 * static_cast<double>(r.Proximo() % 4); }

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::uint32_t semente = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 1;
    const std::vector<Linha> linhas = {
        {"300 dpi, limpa", [](Cena&, Aleatorio&) {}},
        {"250–600 dpi, desfoque ≤ 0,05 mm, rotação ±8°, metade de cabeça para baixo",
         [](Cena& c, Aleatorio& r) {
             c.Dpi = r.Entre(250, 600);
             c.DesfoqueMm = r.Entre(0, 0.05);
             c.RotacaoGraus = r.Entre(-8, 8) + (r.Uniforme() < 0.5 ? 180 : 0);
             c.Ruido = 3;
         }},
        {"girada 90° ou 270°, ±8°", [](Cena& c, Aleatorio& r) { c.RotacaoGraus = (r.Uniforme() < 0.5 ? 90 : 270) + r.Entre(-8, 8); }},
        {"200 dpi, cinza", [](Cena& c, Aleatorio& r) { c.Dpi = 200; c.RotacaoGraus = r.Entre(-3, 3); c.Ruido = 3; }},
        {"200 dpi, bitonal (como Group 4)",
         [](Cena& c, Aleatorio& r) { c.Dpi = 200; c.RotacaoGraus = r.Entre(-3, 3); c.Bitonal = true; c.DesfoqueMm = 0.03; }},
        {"desfoque 0,05–0,10 mm", [](Cena& c, Aleatorio& r) { c.DesfoqueMm = r.Entre(0.05, 0.10); c.Ruido = 3; }},
        {"linha de caneta sobre a banda", [](Cena& c, Aleatorio&) { c.LinhaCaneta = true; c.Ruido = 3; }},
        {"traços quebrados ou curtos (30%)", [](Cena& c, Aleatorio&) { c.TracosQuebrados = 0.3; c.Ruido = 3; }},
        {"fundo estampado", [](Cena& c, Aleatorio&) { c.Fundo = true; c.Ruido = 3; }},
        {"foto à mão, ~200 dpi",
         [](Cena& c, Aleatorio& r) {
             c.Dpi = r.Entre(180, 230);
             c.RotacaoGraus = Quarto(r) + r.Entre(-10, 10);
             c.Perspectiva = r.Entre(0.05, 0.2);
             c.Luz = r.Entre(0.2, 0.5);
             c.Ruido = r.Entre(2, 6);
             c.DesfoqueMm = r.Entre(0.01, 0.04);
             c.Fundo = r.Uniforme() < 0.5;
         }},
        // Beyond the targets: here a doubtful band must be rejected, never read wrong.
        {"além: desfoque 0,10–0,15 mm", [](Cena& c, Aleatorio& r) { c.DesfoqueMm = r.Entre(0.10, 0.15); c.Ruido = 3; }},
        {"além: 150–180 dpi", [](Cena& c, Aleatorio& r) { c.Dpi = r.Entre(150, 180); c.Ruido = 3; }},
        {"além: traços quebrados ou curtos (60%)", [](Cena& c, Aleatorio&) { c.TracosQuebrados = 0.6; c.Ruido = 3; }},
        {"além: ruído forte (σ 25)", [](Cena& c, Aleatorio&) { c.Ruido = 25; c.DesfoqueMm = 0.03; }},
        {"caractere borrado (deve rejeitar)", [](Cena& c, Aleatorio& r) { c.Borrado = 1 + static_cast<int>(r.Proximo() % 32); }},
    };

    std::printf("| caso | exatas | rejeitadas | erradas | caracteres errados com confiança | ms por imagem |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (std::size_t l = 0; l < linhas.size(); ++l) {
        Aleatorio r(semente * 1000 + static_cast<std::uint32_t>(l));
        int exatas = 0, erradas = 0, errosCaractere = 0;
        double ms = 0;
        for (int i = 0; i < n; ++i) {
            Cena c;
            c.Banda = BandaAleatoria(r);
            c.Semente = r.Proximo();
            linhas[l].prepara(c, r);
            const cmc7::sintetico::Figura f = cmc7::sintetico::Gera(c);
            const auto t0 = std::clock();
            const cmc7::BandaLida b = cmc7::LeBandaImagem(f.Imagem.view());
            ms += 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
            if (b.Lida()) {
                (b.Texto == c.Banda ? exatas : erradas) += 1;
            }
            if (b.Texto.size() == c.Banda.size()) {
                for (std::size_t k = 0; k < b.Texto.size(); ++k) {
                    errosCaractere += b.Texto[k] != '?' && b.Texto[k] != c.Banda[k] ? 1 : 0;
                }
            }
            if (std::getenv("CMC7_BENCH_CHARS") != nullptr && b.Texto.size() == c.Banda.size()) {
                for (std::size_t k = 0; k < b.Texto.size(); ++k) {
                    std::fprintf(stderr, "C %zu %d %.3f\n", l, b.Texto[k] == c.Banda[k] ? 1 : 0, static_cast<double>(b.Confiancas[k]));
                }
            }
            if (std::getenv("CMC7_BENCH_VERBOSE") != nullptr && !(b.Lida() && b.Texto == c.Banda)) {
                std::fprintf(stderr, "%s #%d seed %u\n  %s\n  %s  %s\n", linhas[l].nome, i, c.Semente, c.Banda.c_str(),
                             b.Texto.c_str(), cmc7::MotivoLeitura(b).c_str());
            }
        }
        std::printf("| %s | %.0f%% | %.0f%% | %.0f%% | %d | %.1f |\n", linhas[l].nome, 100.0 * exatas / n,
                    100.0 * (n - exatas - erradas) / n, 100.0 * erradas / n, errosCaractere, ms / n);
        std::fflush(stdout);
    }
    return 0;
}

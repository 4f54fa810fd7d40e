// Outline grids of known characters, for training the outline model
// offline (scripts/outline_models.py runs this):
//
//   cmc7_outline_features ARQUIVO.bin [LINHAS_FONTE] [FAIXAS] [SEMENTE]
//
// Reads the font lines 0 to 399 (the rest are kept for the benchmark)
// at their own resolution and at random lower ones, and FAIXAS generated
// bands with outlines, blanks and print variation at 80 to 400 dpi (half
// of them below 150 dpi); each
// picture blurred, noisy and sometimes through JPEG.  Then each font line
// once more and a third as many bands again, made smaller to 80 to 160 dpi
// by sampling rather than averaging.  Every line is read
// by the reader's own steps; where its places match the characters, each
// character's grid (five per place: as found, and a little off) is written
// with its label.  A record: one byte (the class, 0-12 for "0123456789<>:",
// 13 for none), then the grid as float32.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CMC7.h"
#include "FontLines.h"
#include "OutlineReading.h"
#include "ReaderParts.h"
#include "SyntheticPictures.h"

namespace {

using cmc7::sintetico::Aleatorio;

int Classe(char c)
{
    const char* p = std::strchr(cmc7::leitor::ClassesContorno, c);
    return p != nullptr && c != '\0' ? static_cast<int>(p - cmc7::leitor::ClassesContorno) : 13;
}

std::string Digitos(Aleatorio& r, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += static_cast<char>('0' + r.Proximo() % 10);
    }
    return s;
}

// A band with random fields, drawn last field first (the order the
// training data was first made in, kept so it stays the same).
std::string BandaAleatoria(Aleatorio& r)
{
    const std::string conta = Digitos(r, 10), cheque = Digitos(r, 6), compe = Digitos(r, 3), agencia = Digitos(r, 4),
                      banco = Digitos(r, 3);
    return TCMC7::GeraCMC7(banco, agencia, compe, cheque, conta, "5", "");
}

struct Contagem {
    long imagens = 0, usadas = 0, caracteres = 0;
};

// Reads the picture the reader's way and writes the grids of a line whose
// places match the text.
void Coleta(std::FILE* saida, const cmc7::GrayImage& img, const std::string& texto, Contagem& n)
{
    ++n.imagens;
    for (const cmc7::leitor::Candidato& c : cmc7::leitor::ProcuraCandidatos(img.view(), 4)) {
        const cmc7::leitor::Decodificada d = cmc7::leitor::DecodificaLinha(img.view(), c);
        if (std::getenv("CMC7_DEPURA") != nullptr) {
            std::fprintf(stderr, "%d x %d: %zu de %zu: %s\n", img.width, img.height, d.Grades.size() / 5, texto.size(), d.Texto.c_str());
        }
        if (!d.Encontrada || d.Grades.size() != 5 * texto.size()) {
            continue;
        }
        for (std::size_t i = 0; i < d.Grades.size(); ++i) {
            const unsigned char rotulo = static_cast<unsigned char>(Classe(texto[i / 5]));
            std::fwrite(&rotulo, 1, 1, saida);
            std::fwrite(d.Grades[i].data(), sizeof(float), d.Grades[i].size(), saida);
        }
        for (const auto& g : d.GradesVazias) {
            const unsigned char nenhum = 13;
            std::fwrite(&nenhum, 1, 1, saida);
            std::fwrite(g.data(), sizeof(float), g.size(), saida);
        }
        ++n.usadas;
        n.caracteres += static_cast<long>(texto.size());
        return;
    }
}

// A generated band, through JPEG where the draw says so, collected.
void ColetaFaixa(std::FILE* saida, const cmc7::sintetico::Cena& c, Aleatorio& rnd, double fracaoJpeg, Contagem& n)
{
    cmc7::GrayImage img = cmc7::sintetico::Gera(c).Imagem;
    if (rnd.Uniforme() < fracaoJpeg) {
        img = cmc7::bench::PeloJpeg(std::move(img), static_cast<int>(rnd.Entre(55, 92)));
    }
    Coleta(saida, img, c.Banda, n);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "uso: cmc7_outline_features ARQUIVO.bin [LINHAS_FONTE] [FAIXAS] [SEMENTE]\n");
        return 2;
    }
    std::FILE* saida = std::fopen(argv[1], "wb");
    if (saida == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    const int linhasFonte = argc > 2 ? std::atoi(argv[2]) : 400;
    const int faixas = argc > 3 ? std::atoi(argv[3]) : 1200;
    Aleatorio rnd(static_cast<std::uint32_t>(argc > 4 ? std::atoi(argv[4]) : 7));
    cmc7::leitor::Coleta.Ativo = true;
    Contagem n;

    const std::vector<cmc7::bench::LinhaFonte> linhas = cmc7::bench::LinhasFonte(cmc7::bench::PastaLinhasFonte());
    for (int i = 0; i < linhasFonte && i < static_cast<int>(linhas.size()) && i < 400; ++i) {
        const cmc7::GrayImage original = cmc7::bench::LeCinza(linhas[static_cast<std::size_t>(i)].Arquivo);
        if (original.width == 0) {
            continue;
        }
        for (int v = 0; v < 3; ++v) {
            cmc7::bench::Degradacao d;
            // Half the reduced pictures at 80 to 150 dpi, where only the
            // outline reads.
            d.Dpi = v == 0 ? cmc7::bench::DpiLinhasFonte : std::exp(rnd.Entre(std::log(80.0), std::log(v == 1 ? 150.0 : 260.0)));
            d.DesfoqueMm = rnd.Entre(0.0, 0.09);
            d.Ruido = rnd.Entre(0.0, 8.0);
            d.Jpeg = rnd.Uniforme() < 0.4 ? static_cast<int>(rnd.Entre(55, 92)) : 0;
            Coleta(saida, cmc7::bench::Degrada(original, d, rnd), linhas[static_cast<std::size_t>(i)].Texto, n);
        }
    }
    for (int i = 0; i < faixas; ++i) {
        cmc7::sintetico::Cena c;
        c.Banda = BandaAleatoria(rnd);
        c.Cheque = false;
        c.Dpi = std::exp(rnd.Entre(std::log(80.0), std::log(i % 2 == 0 ? 150.0 : 400.0)));
        c.DesfoqueMm = rnd.Entre(0.02, 0.09);
        c.Ruido = rnd.Entre(0.0, 8.0);
        c.RotacaoGraus = rnd.Entre(-4, 4);
        c.Brancos = rnd.Uniforme() < 0.8;
        c.Bitonal = rnd.Uniforme() < 0.2;
        c.LinhaCaneta = rnd.Uniforme() < 0.2;
        c.Fundo = rnd.Uniforme() < 0.15;
        c.TracosQuebrados = rnd.Uniforme() < 0.3 ? 0.2 : 0.0;
        c.Semente = rnd.Proximo();
        ColetaFaixa(saida, c, rnd, 0.3, n);
    }
    // Pictures made smaller by sampling, not averaging, as apps do: the
    // font lines once more each, and bands taken at a camera's resolution.
    Aleatorio amostradas(rnd.Proximo() ^ 0x2545f491u);
    const auto comoReduz = [&] { return amostradas.Uniforme() < 0.5 ? cmc7::sintetico::Reducao::Vizinho : cmc7::sintetico::Reducao::Bilinear; };
    for (int i = 0; i < linhasFonte && i < static_cast<int>(linhas.size()) && i < 400; ++i) {
        const cmc7::GrayImage original = cmc7::bench::LeCinza(linhas[static_cast<std::size_t>(i)].Arquivo);
        if (original.width == 0) {
            continue;
        }
        cmc7::bench::Degradacao d;
        d.Dpi = std::exp(amostradas.Entre(std::log(80.0), std::log(160.0)));
        d.DesfoqueMm = amostradas.Entre(0.02, 0.09);
        d.Ruido = amostradas.Entre(0.0, 6.0);
        d.Jpeg = amostradas.Uniforme() < 0.6 ? static_cast<int>(amostradas.Entre(55, 92)) : 0;
        d.ComoReduz = comoReduz();
        Coleta(saida, cmc7::bench::Degrada(original, d, amostradas), linhas[static_cast<std::size_t>(i)].Texto, n);
    }
    for (int i = 0; i < faixas / 3; ++i) {
        cmc7::sintetico::Cena c;
        c.Banda = BandaAleatoria(amostradas);
        c.Cheque = false;
        c.Dpi = std::exp(amostradas.Entre(std::log(80.0), std::log(160.0)));
        c.DpiCamera = amostradas.Entre(250, 450);
        c.ComoReduz = comoReduz();
        c.DesfoqueMm = amostradas.Entre(0.03, 0.09);
        c.Ruido = amostradas.Entre(0.0, 6.0);
        c.RotacaoGraus = amostradas.Entre(-4, 4);
        c.Brancos = amostradas.Uniforme() < 0.8;
        c.LinhaCaneta = amostradas.Uniforme() < 0.1;
        c.Fundo = amostradas.Uniforme() < 0.15;
        c.Semente = amostradas.Proximo();
        ColetaFaixa(saida, c, amostradas, 0.6, n);
    }
    std::fclose(saida);
    std::fprintf(stderr, "%ld imagens, %ld usadas, %ld caracteres\n", n.imagens, n.usadas, n.caracteres);
    return 0;
}

// The page that stands for a picture of several pages: each sequence of
// pages a decoder may give, with the file's own error or without.
#include "PageChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cmc7;

namespace {

// A page as the decoder gives it: an error, or the band its reading finds.
struct Dada {
    // Empty for a page that was decoded. When it is set, `Banda` plays no part, because Considera
    // returns before it asks for the reading.
    std::string Erro;
    BandaNaPagina Banda = BandaNaPagina::Ausente;
};
const Dada kSem{"", BandaNaPagina::Ausente};
const Dada kAchada{"", BandaNaPagina::Encontrada};
const Dada kValida{"", BandaNaPagina::Valida};
Dada Quebrada(std::string erro) { return {std::move(erro), BandaNaPagina::Ausente}; }

// One row gives the input and all that is expected of it. Pages have no number of their own: their
// place in `Paginas`, from 1, is the number used in the other fields.
struct Caso {
    const char* Nome;
    std::vector<Dada> Paginas;
    std::string ErroDoArquivo;
    MotivoDaEscolha Motivo;
    int Pagina;               // the chosen one, 0 for none
    std::string Erro;
    std::vector<int> Lidas;   // the pages whose band was read
    std::vector<int> Guardar; // the pages the caller was told to keep, in order
};

} // namespace

TEST(EscolhaDePagina, CadaSequenciaDePaginas)
{
    // `Lidas` and `Guardar` differ when a page is read but does not win. With {kSem, kAchada,
    // kAchada}, page 1 is kept as the first decoded, page 2 is better and replaces it, and page 3
    // is read but only ties: {1, 2, 3} read, {1, 2} kept.
    const std::vector<Caso> casos = {
        {"uma página válida", {kValida}, "", MotivoDaEscolha::BandaValida, 1, "", {1}, {1}},
        {"a primeira válida vale, as seguintes nem são lidas", {kSem, kValida, kValida, kAchada}, "",
         MotivoDaEscolha::BandaValida, 2, "", {1, 2}, {1, 2}},
        {"válida depois de uma achada toma o lugar dela", {kAchada, kValida}, "", MotivoDaEscolha::BandaValida, 2,
         "", {1, 2}, {1, 2}},
        {"sem válida, a primeira achada", {kSem, kAchada, kAchada}, "", MotivoDaEscolha::BandaEncontrada, 2, "",
         {1, 2, 3}, {1, 2}},
        {"sem banda, a primeira página", {kSem, kSem}, "", MotivoDaEscolha::SemBanda, 1, "", {1, 2}, {1}},
        {"válida mesmo com uma página quebrada antes", {Quebrada("JPEG truncado"), kValida}, "",
         MotivoDaEscolha::BandaValida, 2, "", {2}, {2}},
        {"válida mesmo com o arquivo quebrado depois", {kValida}, "TIFF corrompido ou truncado",
         MotivoDaEscolha::BandaValida, 1, "", {1}, {1}},
        {"sem válida, a página quebrada é a resposta", {kAchada, Quebrada("imagem de 0 × 0"), Quebrada("outra")},
         "", MotivoDaEscolha::ErroDePagina, 0, "página 2: imagem de 0 × 0", {1}, {1}},
        {"sem válida, o erro do arquivo vence o da página", {Quebrada("JPEG truncado"), kSem},
         "TIFF corrompido ou truncado.", MotivoDaEscolha::ErroDoArquivo, 0, "TIFF corrompido ou truncado", {2}, {2}},
        {"arquivo que não é imagem", {}, "não é uma imagem PNG, JPEG, TIFF ou WebP", MotivoDaEscolha::ErroDoArquivo, 0,
         "não é uma imagem PNG, JPEG, TIFF ou WebP", {}, {}},
        {"nenhuma página", {}, "", MotivoDaEscolha::SemPaginas, 0, "o arquivo não tem nenhuma página", {}, {}},
        {"só páginas quebradas", {Quebrada("a."), Quebrada("b")}, "", MotivoDaEscolha::ErroDePagina, 0, "página 1: a",
         {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        // A new one for each row, since the count, the choice and the first error build up and
        // nothing resets them.
        EscolhaDePagina escolha;
        std::vector<int> lidas;
        std::vector<int> guardar;
        int numero = 0;
        for (const Dada& p : c.Paginas) {
            PaginaImagem pagina;
            // Numbered from 1, because 0 means that no page is chosen.
            pagina.Pagina = ++numero;
            pagina.Erro = p.Erro;
            // The reading records its own call, so `lidas` shows whether Considera asked for it.
            // `numero` is captured by reference and holds the current page, as the call happens
            // before Considera returns.
            const bool guarda = escolha.Considera(pagina, [&] {
                lidas.push_back(numero);
                return p.Banda;
            });
            if (guarda) {
                guardar.push_back(numero);
            }
        }
        const PaginaEscolhida r = escolha.Conclui(c.ErroDoArquivo);
        EXPECT_EQ(r.Motivo, c.Motivo);
        EXPECT_EQ(r.Pagina, c.Pagina);
        EXPECT_EQ(r.TemPagina(), c.Pagina > 0);
        // After the loop `numero` is the number of pages fed, so this also checks that broken
        // pages and those after a valid one are counted.
        EXPECT_EQ(r.Paginas, numero);
        EXPECT_EQ(r.Erro, c.Erro);
        // Whole vectors are compared, so a page read twice, out of order or needlessly after a
        // valid one fails here even when the final choice is right.
        EXPECT_EQ(lidas, c.Lidas);
        EXPECT_EQ(guardar, c.Guardar);
    }
}

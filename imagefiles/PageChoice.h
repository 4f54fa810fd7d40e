// Which page of a picture file stands for the whole picture when its band
// is read: the first page whose band was read with confidence and is valid;
// failing that, the first where a band was found at all; failing that, the
// first page.  Without a valid band, a page or a file that could not be
// decoded is the answer instead, since the band may be just where the
// picture could not be read.  The window and the Python module both choose
// so; the tool reports every page.
#pragma once

#include "ImageFiles.h"

#include <functional>
#include <string>
#include <string_view>

namespace cmc7 {

// What reading a decoded page's band came to, from worst to best.
enum class BandaNaPagina { Ausente, Encontrada, Valida };

// Why the choice came out as it did.
enum class MotivoDaEscolha {
    BandaValida,     // the page holds a valid band
    BandaEncontrada, // no page holds a valid band; this one holds a band
    SemBanda,        // no page holds a band: the first page stands
    ErroDoArquivo,   // the file as a whole could not be read
    ErroDePagina,    // a page could not be decoded (the first of them)
    SemPaginas,      // the file gave no page at all
};

struct PaginaEscolhida {
    MotivoDaEscolha Motivo = MotivoDaEscolha::SemPaginas;
    int Pagina = 0;   // from 1; 0 when an error leaves no page chosen
    int Paginas = 0;  // the pages the file gave, those that failed included
    // For the last three reasons, in Portuguese and without a full stop:
    // the file's error, "página 2: JPEG truncado", or that there is no page.
    std::string Erro;

    bool TemPagina() const noexcept { return Pagina > 0; }
};

// Fed the pages in the order the decoder gives them, then asked for the
// choice.  Keeps no pixels and no reading: the caller keeps the reading of
// the page it is told is chosen.
class EscolhaDePagina {
public:
    // One page from the decoder.  `le` reads its band and says what it
    // held; it is called only for a page that was decoded while no valid
    // band is in hand, so no page after a valid one is read.  True when
    // this page is, for now, the chosen one: the caller keeps what `le`
    // read of it (a later page may still take its place).
    bool Considera(const PaginaImagem& pagina, const std::function<BandaNaPagina()>& le);

    // The choice once the decoder is done; `erroDoArquivo` is what the
    // decoder returned (empty when the file was read through).
    PaginaEscolhida Conclui(std::string_view erroDoArquivo) const;

private:
    int paginas_ = 0;
    int escolhida_ = 0;
    BandaNaPagina melhor_ = BandaNaPagina::Ausente;
    std::string erroDePagina_;
};

} // namespace cmc7

/*
 * Keeps a running best page and the first page error while pages come in, then weighs them against
 * the file's own error for one answer; pages must come in file order, since a tie goes to the
 * earlier one.
 */
#include "PageChoice.h"

namespace cmc7 {

bool EscolhaDePagina::Considera(const PaginaImagem& pagina, const std::function<BandaNaPagina()>& le)
{
    // Counted before the early returns, so broken and unread pages are in the total.
    ++paginas_;
    if (melhor_ == BandaNaPagina::Valida) {
        return false;
    }
    if (!pagina.Erro.empty()) {
        if (erroDePagina_.empty()) {
            erroDePagina_ = "página " + std::to_string(pagina.Pagina) + ": " + pagina.Erro;
        }
        return false;
    }
    const BandaNaPagina banda = le();
    // Only a strictly better band replaces the choice; the test for 0 lets the first decoded page
    // in even with Ausente, which is also where `melhor_` starts.
    if (escolhida_ != 0 && banda <= melhor_) {
        return false;
    }
    escolhida_ = pagina.Pagina;
    melhor_ = banda;
    return true;
}

PaginaEscolhida EscolhaDePagina::Conclui(std::string_view erroDoArquivo) const
{
    PaginaEscolhida r;
    r.Paginas = paginas_;
    // A valid band stands even when another page or the rest of the file is
    // broken.
    if (melhor_ == BandaNaPagina::Valida) {
        r.Motivo = MotivoDaEscolha::BandaValida;
        r.Pagina = escolhida_;
        return r;
    }
    if (!erroDoArquivo.empty()) {
        r.Motivo = MotivoDaEscolha::ErroDoArquivo;
        r.Erro = erroDoArquivo;
    } else if (!erroDePagina_.empty()) {
        r.Motivo = MotivoDaEscolha::ErroDePagina;
        r.Erro = erroDePagina_;
    } else if (escolhida_ == 0) {
        r.Motivo = MotivoDaEscolha::SemPaginas;
        r.Erro = "o arquivo não tem nenhuma página";
    } else {
        r.Motivo = melhor_ == BandaNaPagina::Encontrada ? MotivoDaEscolha::BandaEncontrada : MotivoDaEscolha::SemBanda;
        r.Pagina = escolhida_;
        return r;
    }
    while (!r.Erro.empty() && (r.Erro.back() == '.' || r.Erro.back() == ' ')) {
        r.Erro.pop_back();
    }
    return r;
}

} // namespace cmc7

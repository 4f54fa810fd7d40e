/*
 * Turns an image path into the CMC-7 band text and its page number, or into a message for the
 * window. LeArquivoImagem hands over pages one by one, LeBandaImagem reads a band from a page, and
 * EscolhaDePagina decides which result to keep and how the search ended. Failures leave through
 * Falha, which converts the message to Windows-1252.
 */
#include "PictureBand.h"

#include "BandReader.h"
#include "ImageFiles.h"
#include "PageChoice.h"
#include "Windows1252.h"

#include <new>

namespace {

// The decoders and the reader write their messages in UTF-8; the window
// shows Windows-1252.  A byte sequence that is not UTF-8 becomes '?'.
std::string Utf8ParaJanela(std::string_view utf8)
{
    std::u32string text;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > utf8.size()) {
            text += U'?';
            ++i;
            continue;
        }
        // The shift leaves just the lead byte's payload bits: for n = 2 the mask is 0x1F, so C3 A9
        // gives 3, then (3 << 6) | 0x29 = 0xE9.
        char32_t cp = static_cast<char32_t>(n == 1 ? b : b & (0x7Fu >> n));
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(utf8[i + k]);
            ok = ok && (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        text += ok ? cp : U'?';
        // A bad sequence consumes one byte, so the text after it survives: C3 41 becomes "?A".
        i += ok ? n : 1;
    }
    return windows1252::FromUnicode(text);
}

TBandaDaImagem Falha(std::string_view utf8)
{
    TBandaDaImagem r;
    r.Mensagem = Utf8ParaJanela(utf8);
    return r;
}

} // namespace

TBandaDaImagem LeBandaDaImagem(const std::string& caminho)
{
    try {
        cmc7::EscolhaDePagina escolha;
        std::string banda;
        const std::string erro = cmc7::LeArquivoImagem(caminho, [&](cmc7::PaginaImagem&& pagina) {
            std::string lida;
            // The lambda fills lida as a side effect, so lida stays empty if Considera does not
            // call it.
            const bool guarda = escolha.Considera(pagina, [&] {
                const cmc7::BandaLida b = cmc7::LeBandaImagem(pagina.Imagem.view());
                lida = b.Texto;
                return b.Lida() ? cmc7::BandaNaPagina::Valida
                    : b.Encontrada ? cmc7::BandaNaPagina::Encontrada
                                   : cmc7::BandaNaPagina::Ausente;
            });
            if (guarda) {
                // Each kept page overwrites banda, which ends up with the text of the last one
                // kept.
                banda = std::move(lida);
            }
        });
        const cmc7::PaginaEscolhida r = escolha.Conclui(erro);
        switch (r.Motivo) {
        case cmc7::MotivoDaEscolha::BandaValida:
        case cmc7::MotivoDaEscolha::BandaEncontrada: {
            TBandaDaImagem achada;
            achada.Encontrada = true;
            achada.Banda = std::move(banda);
            achada.Pagina = r.Pagina;
            return achada;
        }
        case cmc7::MotivoDaEscolha::SemBanda:
            return Falha(r.Paginas == 1 ? "Nenhuma banda CMC-7 foi encontrada na imagem."
                                        : "Nenhuma banda CMC-7 foi encontrada em nenhuma das "
                                              + std::to_string(r.Paginas) + " páginas da imagem.");
        // These three endings share the message below, built from r.Erro.
        case cmc7::MotivoDaEscolha::ErroDoArquivo:
        case cmc7::MotivoDaEscolha::ErroDePagina:
        case cmc7::MotivoDaEscolha::SemPaginas:
            break;
        }
        return Falha("Não foi possível ler a imagem: " + r.Erro + ".");
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler must come first.
        return Falha("Memória insuficiente para ler a imagem.");
    } catch (const std::exception&) {
        return Falha("Não foi possível ler a imagem.");
    }
}

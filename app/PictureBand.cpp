#include "PictureBand.h"

#include "BandReader.h"
#include "ImageFiles.h"
#include "Windows1252.h"

#include <new>
#include <optional>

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
        char32_t cp = static_cast<char32_t>(n == 1 ? b : b & (0x7Fu >> n));
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(utf8[i + k]);
            ok = ok && (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        text += ok ? cp : U'?';
        i += ok ? n : 1;
    }
    return windows1252::FromUnicode(text);
}

// A decoder's message inside a sentence of ours: without its own full stop.
std::string Frase(std::string motivo)
{
    while (!motivo.empty() && (motivo.back() == '.' || motivo.back() == ' ')) {
        motivo.pop_back();
    }
    return motivo;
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
        std::optional<cmc7::BandaLida> escolhida;
        int paginaEscolhida = 0;
        int paginas = 0;
        int lidas = 0;
        std::string erroDePagina;
        const std::string erro = cmc7::LeArquivoImagem(caminho, [&](cmc7::PaginaImagem&& pagina) {
            ++paginas;
            if (escolhida && escolhida->Lida()) {
                return; // a valid band is already in hand
            }
            if (!pagina.Erro.empty()) {
                if (erroDePagina.empty()) {
                    erroDePagina = "página " + std::to_string(pagina.Pagina) + ": " + pagina.Erro;
                }
                return;
            }
            ++lidas;
            cmc7::BandaLida lida = cmc7::LeBandaImagem(pagina.Imagem.view());
            if (lida.Encontrada && (!escolhida || lida.Lida())) {
                escolhida = std::move(lida);
                paginaEscolhida = pagina.Pagina;
            }
        });
        // A valid band stands even when another page is broken; short of
        // one, a page that could not be decoded is the answer, since the
        // band may be just where the picture could not be read.
        if (escolhida && (escolhida->Lida() || (erro.empty() && erroDePagina.empty()))) {
            TBandaDaImagem r;
            r.Encontrada = true;
            r.Banda = escolhida->Texto;
            r.Pagina = paginaEscolhida;
            return r;
        }
        if (!erro.empty()) {
            return Falha("Não foi possível ler a imagem: " + Frase(erro) + ".");
        }
        if (lidas == 0 || !erroDePagina.empty()) {
            return Falha("Não foi possível ler a imagem: "
                         + (erroDePagina.empty() ? std::string("o arquivo não tem nenhuma página") : Frase(erroDePagina))
                         + ".");
        }
        return Falha(paginas == 1 ? "Nenhuma banda CMC-7 foi encontrada na imagem."
                                  : "Nenhuma banda CMC-7 foi encontrada em nenhuma das "
                                        + std::to_string(paginas) + " páginas da imagem.");
    } catch (const std::bad_alloc&) {
        return Falha("Memória insuficiente para ler a imagem.");
    } catch (const std::exception&) {
        return Falha("Não foi possível ler a imagem.");
    }
}

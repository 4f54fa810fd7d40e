// Picture file decoding on any bytes: no crash, no leak, no page both
// decoded and failed, every decoded page within the size limit.
#include "FuzzSupport.h"
#include "ImageFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int proxima = 1;
    const std::string erro = cmc7::LeBytesImagem({data, size}, [&](cmc7::PaginaImagem&& p) {
        fuzz::Check(p.Pagina == proxima++);
        if (p.Erro.empty()) {
            const cmc7::GrayImage& g = p.Imagem;
            fuzz::Check(g.width > 0 && g.height > 0);
            fuzz::Check(static_cast<std::uint64_t>(g.width) * static_cast<std::uint64_t>(g.height) <=
                        cmc7::MaxPixelsPorImagem);
            fuzz::Check(g.pixels.size() == static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
        } else {
            fuzz::Check(p.Imagem.pixels.empty());
        }
    });
    // A file refused as a whole says why; one that is not a picture gives
    // no page.
    if (cmc7::DetectaFormato({data, size}) == cmc7::FormatoImagem::Desconhecido) {
        fuzz::Check(!erro.empty() && proxima == 1);
    }
    return 0;
}

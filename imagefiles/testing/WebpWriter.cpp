/*
 * Encodes raw pixels to WebP bytes in memory: a grey picture is first widened to packed RGB, then
 * takes the same path through libwebp's one-call encoders as a colour one.
 */
#include "WebpWriter.h"

#include <webp/encode.h>

#include <stdexcept>

namespace cmc7::testes {

std::vector<std::uint8_t> WebpDeCor(std::span<const std::uint8_t> pixels, int canais, int largura, int altura,
                                    int qualidade)
{
    // Rows must be packed without padding: 5 RGB pixels give a stride of 15 bytes, and `pixels`
    // must hold `altura` such rows.
    const int passo = largura * canais;
    const float q = static_cast<float>(qualidade);
    std::uint8_t* saida = nullptr;
    std::size_t tamanho = 0;
    if (canais == 4) {
        tamanho = qualidade == kSemPerda ? WebPEncodeLosslessRGBA(pixels.data(), largura, altura, passo, &saida)
                                         : WebPEncodeRGBA(pixels.data(), largura, altura, passo, q, &saida);
    } else {
        tamanho = qualidade == kSemPerda ? WebPEncodeLosslessRGB(pixels.data(), largura, altura, passo, &saida)
                                         : WebPEncodeRGB(pixels.data(), largura, altura, passo, q, &saida);
    }
    // The encoders report failure only as a size of 0; WebPFree accepts a null pointer.
    if (tamanho == 0) {
        WebPFree(saida);
        throw std::runtime_error("libwebp could not encode the picture");
    }
    std::vector<std::uint8_t> bytes(saida, saida + tamanho);
    WebPFree(saida);
    return bytes;
}

std::vector<std::uint8_t> Webp(ImageView imagem, int qualidade)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(imagem.width) * static_cast<std::size_t>(imagem.height) * 3);
    for (int y = 0; y < imagem.height; ++y) {
        for (int x = 0; x < imagem.width; ++x) {
            // Grey 200 becomes 200, 200, 200; reading by coordinates leaves out any row padding in
            // the view.
            rgb.insert(rgb.end(), 3, imagem(x, y));
        }
    }
    return WebpDeCor(rgb, 3, imagem.width, imagem.height, qualidade);
}

} // namespace cmc7::testes

/*
 * Turns caller-owned samples into a grey view, either by pointing straight at them or by
 * converting pixel by pixel into an owned image.
 */
#include "Pixels.h"

namespace cmc7py {

namespace {

// The weights sum to 256, so white gives 65408 >> 8 = 255 and the result fits a byte.
unsigned Luma(unsigned r, unsigned g, unsigned b) { return (77 * r + 150 * g + 29 * b + 128) >> 8; }

} // namespace

Cinza ParaCinza(const Amostras& a, bool copiar)
{
    Cinza c;
    // No copy is made on this path, so the caller's pixels must outlive the view.
    if (!copiar && a.canais == 1 && a.passoColuna == 1 && a.passoLinha >= a.largura) {
        c.view = cmc7::ImageView(a.origem, a.largura, a.altura, a.passoLinha);
        return c;
    }
    c.copia = cmc7::GrayImage(a.largura, a.altura);
    const std::ptrdiff_t k = a.passoCanal;
    for (int y = 0; y < a.altura; ++y) {
        const std::uint8_t* linha = a.origem + static_cast<std::ptrdiff_t>(y) * a.passoLinha;
        std::uint8_t* destino = c.copia.row(y);
        for (int x = 0; x < a.largura; ++x) {
            const std::uint8_t* p = linha + static_cast<std::ptrdiff_t>(x) * a.passoColuna;
            switch (a.canais) {
            case 1:
                destino[x] = p[0];
                break;
            case 3:
                destino[x] = static_cast<std::uint8_t>(Luma(p[0], p[k], p[2 * k]));
                break;
            default: {
                // Over white: what is transparent shows the paper.
                const unsigned alfa = p[3 * k];
                const unsigned cor = Luma(p[0], p[k], p[2 * k]);
                // Adding 127 rounds to nearest: black at alpha 128 gives 32512 / 255 = 127, and
                // alpha 0 gives 255.
                destino[x] = static_cast<std::uint8_t>((cor * alfa + 255U * (255U - alfa) + 127U) / 255U);
            }
            }
        }
    }
    c.view = c.copia.view();
    return c;
}

} // namespace cmc7py

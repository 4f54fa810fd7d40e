// Fuzzes the band reader on arbitrary small pictures: the first bytes give
// the width and the stride's padding, the rest are the pixels.  No picture
// may crash it, and whatever it says must hold together: a band read is
// found, its text has one confidence per character, the uncertain places
// are the '?' in it, and the engine's reading is that of the text.
#include "BandReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        (void)cmc7::LeBandaImagem(cmc7::ImageView(data, static_cast<int>(size), 1));
        return 0;
    }
    const int width = 1 + data[0] % 128;
    const int padding = data[1] % 8;
    const std::size_t pixels = size - 2;
    const int stride = width + padding;
    const int height = static_cast<int>(pixels / static_cast<std::size_t>(stride));
    const cmc7::ImageView imagem(data + 2, width, height, stride);
    const auto confere = [](const cmc7::BandaLida& b) {
        Check(b.Confiancas.size() == b.Texto.size());
        Check(b.Encontrada || b.Texto.empty());
        std::size_t duvidas = 0;
        for (std::size_t i = 0; i < b.Texto.size(); ++i) {
            Check(b.Confiancas[i] >= 0.0f && b.Confiancas[i] <= 1.0f);
            duvidas += b.Texto[i] == '?' ? 1 : 0;
        }
        Check(duvidas == b.Incertas.size());
        for (const int p : b.Incertas) {
            Check(p >= 1 && static_cast<std::size_t>(p) <= b.Texto.size() && b.Texto[static_cast<std::size_t>(p) - 1] == '?');
        }
        Check(b.Leitura == TCMC7::LeBanda(b.Texto));
        Check(b.Lida() == cmc7::MotivoLeitura(b).empty());
    };
    const cmc7::BandaLida b = cmc7::LeBandaImagem(imagem);
    confere(b);
    // The next frame read near a previous band anywhere, inside the
    // picture or far outside it.
    cmc7::BandaLida anterior = b;
    anterior.Encontrada = true;
    for (std::size_t k = 0; k < 4 && 2 * k + 3 < size; ++k) {
        anterior.Cantos[k] = {(data[2 * k + 2] - 64) * 2.0, (data[2 * k + 3] - 64) * 2.0};
    }
    confere(cmc7::LeBandaImagem(imagem, anterior));
    return 0;
}

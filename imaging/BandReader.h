// Reading the band back from a picture: a scan or a phone photo of a whole
// cheque, at any position and scale, skewed, in perspective, upside down or
// turned by 90 degrees.  Plain C++, no library: it builds for WebAssembly.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "CMC7.h"
#include "ImageView.h"

namespace cmc7 {

struct Ponto {
    double x = 0;
    double y = 0;
};

struct BandaLida {
    // A band was found in the picture (characters of the code in a row).
    bool Encontrada = false;
    // The band as printed ("<8 digits<10 digits>12 digits:"), with '?' for
    // each character read without confidence; empty when none was found.
    std::string Texto;
    // One confidence from 0 to 1 per character of Texto.
    std::vector<float> Confiancas;
    // 1-based positions in Texto of the uncertain characters.
    std::vector<int> Incertas;
    // The band's corners in the picture, in pixels, in reading order:
    // top left, top right, bottom right, bottom left of the band as it reads.
    std::array<Ponto, 4> Cantos{};
    // The engine's reading of Texto (its 30 digits, parts, check digits).
    TCMC7::Leitura Leitura{};

    // Read: found, every character confident, laid out as the band is
    // printed, every check digit right.
    bool Lida() const noexcept
    {
        return Encontrada && Incertas.empty() && TCMC7::FormatoImpresso(Texto) && Leitura.Valida;
    }
};

// Reads the band in a grey picture.  Never throws for any picture; an
// empty view gives "not found".
BandaLida LeBandaImagem(ImageView imagem);

// Reads a frame of a camera stream: the line where the previous frame's
// band was found is read first, and the whole picture is searched only
// when no whole band lies there any more: a fraction of the search's time
// while the band stays in view.  A frame is searched at its own size only
// (frame the band close), so a frame without a band costs one search, and
// only for a whole band: a piece of one, cut off by the frame's edge, is
// left for a later frame ("banda não encontrada").
BandaLida LeBandaImagem(ImageView imagem, const BandaLida& anterior);

// Why a reading is not a valid band, in Portuguese: "banda não encontrada",
// the uncertain places, or the check digit that fails; empty when Lida().
std::string MotivoLeitura(const BandaLida& lida);

} // namespace cmc7

// Pixels handed over from Python as the band reader wants them: 8-bit grey.
// Plain C++, no interpreter: the conversion runs without the lock.
#pragma once

#include "ImageView.h"

#include <cstddef>
#include <cstdint>

namespace cmc7py {

// Samples of 8 bits laid out as the caller has them: one channel (grey),
// three (red, green, blue; or blue, green, red, as OpenCV keeps them) or
// four (the same, and alpha last).  Every step is in bytes and of any sign,
// so a crop, a Fortran-ordered array or a reversed view are read in place.
struct Amostras {
    const std::uint8_t* origem = nullptr; // channel 0 of pixel (0, 0)
    int altura = 0;
    int largura = 0;
    int canais = 1;
    std::ptrdiff_t passoLinha = 0;
    std::ptrdiff_t passoColuna = 1;
    std::ptrdiff_t passoCanal = 1;
};

// The grey picture: a view of the caller's pixels when they are grey
// already with whole rows going forward in memory (and `copiar` is false),
// otherwise a converted copy it owns.
struct Cinza {
    cmc7::ImageView view;
    cmc7::GrayImage copia;
};

// Colour becomes its luma (0.299 R + 0.587 G + 0.114 B, as the picture files
// are decoded); a transparent pixel shows the white paper behind it.  The
// band is black on light paper, so blue and red swapped read the same band.
Cinza ParaCinza(const Amostras& a, bool copiar = false);

} // namespace cmc7py

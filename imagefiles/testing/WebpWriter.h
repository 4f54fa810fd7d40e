// WebP files written with libwebp's own encoder, for the tests of the
// picture files, the tool and the window: the product reads WebP but never
// writes it.  Not installed with the library.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ImageView.h"

namespace cmc7::testes {

// For `qualidade`: lossless rather than lossy at 1 to 100.
inline constexpr int kSemPerda = 0;

// A grey picture as a WebP with no transparency ("VP8 " or VP8L alone).
std::vector<std::uint8_t> Webp(ImageView imagem, int qualidade);

// `largura` × `altura` pixels of 3 (RGB) or 4 (RGBA) bytes, row after row.
// With transparency, a lossy picture keeps it in an ALPH chunk beside its
// "VP8 " (in an extended file), a lossless one in its VP8L.
std::vector<std::uint8_t> WebpDeCor(std::span<const std::uint8_t> pixels, int canais, int largura, int altura,
                                    int qualidade);

} // namespace cmc7::testes

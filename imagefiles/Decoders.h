// What the decoders of each format share: the size checks made before any
// pixel is decoded, the turning of a picture by its orientation tag, and the
// entry points of each format.
#pragma once

#include "ImageFiles.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace cmc7::detalhe {

using Paginas = std::function<void(PaginaImagem&&)>;

// Empty when a picture of w × h may be decoded; otherwise why not
// (no pixels, or over MaxPixelsPorImagem).
std::string ConfereDimensoes(std::uint64_t largura, std::uint64_t altura);

// Turns a picture stored as `orientacao` says (the values 1 to 8 shared by
// EXIF and TIFF) into the picture as it is meant to be seen.  Other values
// leave it as stored.
void AplicaOrientacao(GrayImage& imagem, int orientacao);

// The orientation an APP1 segment's EXIF data (from "Exif\0\0" on) gives;
// 1 when it gives none or the data is malformed.  PNG's and WebP's EXIF
// chunks are read the same way, the name put before them.
int OrientacaoExif(std::span<const std::uint8_t> app1);

std::string LePng(std::span<const std::uint8_t> bytes, const Paginas& cadaPagina);
std::string LeJpeg(std::span<const std::uint8_t> bytes, const Paginas& cadaPagina);
std::string LeTiff(std::span<const std::uint8_t> bytes, const Paginas& cadaPagina);
std::string LeWebp(std::span<const std::uint8_t> bytes, const Paginas& cadaPagina);

} // namespace cmc7::detalhe

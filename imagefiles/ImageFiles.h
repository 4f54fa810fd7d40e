// Picture files for the band reader and the drawing: PNG, JPEG and WebP
// (with their EXIF orientation applied) and TIFF, every page of it, decoded
// to grey with Debian's libpng, libjpeg-turbo, libwebp and libtiff; PNG,
// JPEG and TIFF written back for the drawing and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ImageView.h"

namespace cmc7 {

// Pictures larger than this are refused before any pixel is decoded.
inline constexpr std::uint64_t MaxPixelsPorImagem = 100'000'000;

enum class FormatoImagem { Desconhecido, Png, Jpeg, Tiff, Webp };

// The format a file's first bytes announce.
FormatoImagem DetectaFormato(std::span<const std::uint8_t> inicio) noexcept;

// One decoded page, or why it could not be decoded.
struct PaginaImagem {
    int Pagina = 1;          // from 1; TIFF files may hold many
    GrayImage Imagem;        // empty when Erro is set
    std::string Erro;        // Portuguese, e.g. "JPEG truncado", "imagem de 0 × 0"
};

// Calls `cadaPagina` once per page, in order, each page decoded only when
// its turn comes (so a many-page TIFF never sits whole in memory).  Returns
// an empty text, or a Portuguese message when the file as a whole cannot be
// read as a picture (not a picture, unreadable, over the size limit); pages
// already given stay given.  Never throws.
std::string LeArquivoImagem(const std::string& caminho,
                            const std::function<void(PaginaImagem&&)>& cadaPagina);
std::string LeBytesImagem(std::span<const std::uint8_t> bytes,
                          const std::function<void(PaginaImagem&&)>& cadaPagina);
// The same from an open descriptor (standard input, a pipe): a regular file
// is mapped, anything else read whole first (up to 1 GiB).  The descriptor
// stays open.
std::string LeDescritorImagem(int fd, const std::function<void(PaginaImagem&&)>& cadaPagina);

// Encoders, for the drawing and the tests.  Return false and a Portuguese
// message in `erro` when the picture cannot be written.  A resolution
// `dpi` above 0 goes into the file (PNG pHYs, JFIF density in dots per
// inch, TIFF XResolution and YResolution in inches); 0 writes none.
bool CodificaPng(ImageView imagem, double dpi, std::vector<std::uint8_t>& saida, std::string& erro);
bool CodificaJpeg(ImageView imagem, int qualidade, std::vector<std::uint8_t>& saida, std::string& erro,
                  double dpi = 0);
// Bitonal (threshold 128) CCITT Group 4 when `grupo4`, otherwise 8-bit grey;
// one page per picture.
bool CodificaTiff(std::span<const ImageView> paginas, bool grupo4, std::vector<std::uint8_t>& saida,
                  std::string& erro, double dpi = 0);

} // namespace cmc7

// Reading the band from a picture, for JavaScript.  JavaScript copies the
// pixels into one area of the WebAssembly memory that is kept from call to
// call (a camera sends frame after frame of the same size), grey or RGBA;
// RGBA becomes grey in place before the reader sees it.  The answer waits
// in fixed places until the next call: its numbers as doubles, its text and
// its reason as bytes.
#include "BandReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::uint8_t* gPixels = nullptr;
std::size_t gCapacity = 0;

// found, read, corners (x and y of four), then the confidences, then the
// uncertain positions: counts first, so JavaScript can walk them.
std::vector<double> gNumbers;
std::string gText;
std::string gReason;
// The last reading, for the next frame of a camera stream.
cmc7::BandaLida gAnterior;

// RGBA to grey, in place: 8-bit luma with the Rec. 601 weights, each pixel
// laid over white by its alpha (a transparent background reads as paper,
// not as ink).  Writing pixel i never overtakes the reading of pixel i.
void ToGrey(std::uint8_t* p, std::size_t pixels) noexcept
{
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* q = p + 4 * i;
        const unsigned luma = (77U * q[0] + 150U * q[1] + 29U * q[2] + 128U) >> 8;
        const unsigned alpha = q[3];
        p[i] = static_cast<std::uint8_t>((luma * alpha + 255U * (255U - alpha) + 127U) / 255U);
    }
}

} // namespace

extern "C" {

// Room for `bytes` bytes of pixels; null when the memory cannot grow so far.
std::uint8_t* cmc7_imagem_area(std::size_t bytes)
{
    if (bytes > gCapacity) {
        std::free(gPixels);
        gPixels = static_cast<std::uint8_t*>(std::malloc(bytes));
        gCapacity = gPixels != nullptr ? bytes : 0;
    }
    return gPixels;
}

// Reads the band in the width x height picture of the area, with 1 (grey)
// or 4 (RGBA) bytes a pixel, rows packed.  Returns 1 when the band was read
// (found, every character confident, check digits right), else 0.  With
// `frame` set, the picture is the next frame of a stream: it is read first
// along the line where the previous reading found the band.
int cmc7_le_imagem(int width, int height, int channels, int frame)
{
    gNumbers.clear();
    gText.clear();
    gReason.clear();
    const std::size_t pixels = width > 0 && height > 0
        ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    const std::size_t bytes = pixels * (channels == 4 ? 4U : 1U);
    cmc7::BandaLida lida;
    if (pixels > 0 && bytes <= gCapacity && (channels == 1 || channels == 4)) {
        if (channels == 4) {
            ToGrey(gPixels, pixels);
        }
        const cmc7::ImageView view(gPixels, width, height, width);
        lida = frame != 0 ? cmc7::LeBandaImagem(view, gAnterior) : cmc7::LeBandaImagem(view);
    }
    gAnterior = lida;
    gNumbers.push_back(lida.Encontrada ? 1 : 0);
    gNumbers.push_back(lida.Lida() ? 1 : 0);
    for (const cmc7::Ponto& p : lida.Cantos) {
        gNumbers.push_back(p.x);
        gNumbers.push_back(p.y);
    }
    gNumbers.push_back(static_cast<double>(lida.Confiancas.size()));
    for (const float c : lida.Confiancas) {
        gNumbers.push_back(static_cast<double>(c));
    }
    gNumbers.push_back(static_cast<double>(lida.Incertas.size()));
    for (const int i : lida.Incertas) {
        gNumbers.push_back(i);
    }
    gText = lida.Texto;
    gReason = cmc7::MotivoLeitura(lida);
    return lida.Lida() ? 1 : 0;
}

const double* cmc7_imagem_numeros() { return gNumbers.data(); }
const char* cmc7_imagem_texto() { return gText.data(); }
std::size_t cmc7_imagem_texto_total() { return gText.size(); }
const char* cmc7_imagem_motivo() { return gReason.data(); }
std::size_t cmc7_imagem_motivo_total() { return gReason.size(); }

} // extern "C"

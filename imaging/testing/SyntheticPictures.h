// Generated pictures of the band for the tests and the benchmarks: a band
// alone or a whole cheque-like canvas, seen through a scanner or a phone
// (scale, rotation, perspective, blur, noise, uneven light) and spoiled the
// ways real cheques are (broken or shortened strokes, a pen line across the
// band, a smudged character, a patterned background, printed text and
// handwriting above).  Seeded and deterministic: the same scene gives the
// same pixels on every machine.  Not part of the installed library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BandReader.h"
#include "ImageView.h"

namespace cmc7::sintetico {

// How a picture is made smaller, as the apps that send and keep pictures
// do it: averaging each new pixel's area, or sampling the old picture at
// each new pixel's centre (the nearest pixel, or the four around it
// weighed by distance), which keeps strokes sharp but drops or doubles
// some of them; or as image editors and libraries do by default, a
// filter stretched over the old pixels each new one covers (bicubic, or
// Lanczos over three lobes), which sharpens the edges and rings beside
// them.
enum class Reducao { PorArea, Vizinho, Bilinear, Bicubica, Lanczos };

struct Cena {
    std::string Banda = "<23728624<0480001735>900009826421:";
    double Dpi = 300;               // pixels per inch on the paper
    bool Cheque = true;             // a 175 x 80 mm cheque; otherwise a strip around the band
    bool TextoAcima = true;         // printed lines and handwriting above the band (cheque only)
    bool Fundo = false;             // a light guilloche pattern under everything
    double RotacaoGraus = 0;        // about the centre, counter-clockwise (180: upside down)
    double Perspectiva = 0;         // 0 to about 0.3: how far the corners move, as a phone held askew
    double DesfoqueMm = 0;          // gaussian sigma on the paper
    double Ruido = 0;               // gaussian noise, standard deviation in grey levels
    double Luz = 0;                 // 0 to 1: how much darker the darkest corner is
    double TracosQuebrados = 0;     // fraction of strokes cut short or broken
    bool LinhaCaneta = false;       // a pen line across the band
    int Borrado = -1;               // 0-based character covered by a smudge, -1 none
    bool Bitonal = false;           // thresholded at 128, as a Group 4 scan
    bool Brancos = true;            // the blank positions after the second '<' and after '>'
    bool Contornos = true;          // strokes cut to each character's outline
    bool Impressao = true;          // print varies: ink spread, cut depth, a slight scale
    int Largura = 0, Altura = 0;    // the picture's size; 0: the cheque's extent plus a margin
    double DpiCamera = 0;           // above Dpi: taken at this resolution, then made smaller to Dpi
    Reducao ComoReduz = Reducao::PorArea;
    std::uint32_t Semente = 1;
};

struct Figura {
    GrayImage Imagem;
    std::array<Ponto, 4> Cantos{};  // the band's corners in the picture, in reading order
};

// The picture of a scene.  The band text must be drawable.
Figura Gera(const Cena& cena);

// A w0 x h0 raster of grey values made w x h (each no larger) the way asked.
std::vector<float> Reduz(const std::vector<float>& px, int w0, int h0, int w, int h, Reducao como);

// Writes the picture as binary PGM, which every picture tool reads; false
// where the file could not be written whole.
bool GravaPgm(const std::string& caminho, const GrayImage& img);

// A gaussian blur of `sigma` pixels over a w x h raster of grey values, in
// place (edges repeated).
void Desfoca(std::vector<float>& px, int w, int h, double sigma);

// A small deterministic generator (xorshift), the same everywhere.
class Aleatorio {
public:
    explicit Aleatorio(std::uint32_t semente) : s_(semente * 2654435761u + 0x9E3779B9u) { Proximo(); }
    std::uint32_t Proximo()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double Uniforme() { return (Proximo() >> 8) * (1.0 / 16777216.0); }           // [0, 1)
    double Entre(double a, double b) { return a + (b - a) * Uniforme(); }
    double Normal();

private:
    std::uint32_t s_;
};

// A camera frame of 1280 x 720 with a whole cheque close up (180 to 230
// dpi on the paper), tilted, in perspective, lit unevenly, noisy and a
// little out of focus, drawn from `r`; the band is the caller's.
Cena QuadroDeCamera(Aleatorio& r, std::string banda);

} // namespace cmc7::sintetico

// The project's generator of test pictures (imaging/testing), compiled to
// WebAssembly for the web tests and benchmarks only (never part of the
// package): a cheque or a strip with the band, seen through a scanner or a
// phone.  JavaScript fills the scene's numbers in cmc7_cena_numeros, in the
// order of Numero below, writes the band in cmc7_cena_banda, then calls
// cmc7_gera_cena.
#include "SyntheticPictures.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

enum Numero : std::size_t {
    Dpi, Cheque, TextoAcima, Fundo, Rotacao, Perspectiva, Desfoque, Ruido, Luz, Quebrados,
    Caneta, Borrado, Bitonal, Largura, Altura, Semente, Total
};

std::array<double, Total> gNumeros{};
std::array<char, 256> gBanda{};
cmc7::sintetico::Figura gFigura;
std::array<double, 8> gCantos{};

int Inteiro(double v) { return static_cast<int>(std::lround(v)); }

} // namespace

extern "C" {

double* cmc7_cena_numeros() { return gNumeros.data(); }
char* cmc7_cena_banda() { return gBanda.data(); }

// The picture of the scene; its pixels in cmc7_figura, the band's corners
// in cmc7_figura_cantos.
void cmc7_gera_cena(std::size_t bytesBanda)
{
    cmc7::sintetico::Cena c;
    c.Banda.assign(gBanda.data(), bytesBanda < gBanda.size() ? bytesBanda : gBanda.size());
    c.Dpi = gNumeros[Dpi];
    c.Cheque = gNumeros[Cheque] != 0;
    c.TextoAcima = gNumeros[TextoAcima] != 0;
    c.Fundo = gNumeros[Fundo] != 0;
    c.RotacaoGraus = gNumeros[Rotacao];
    c.Perspectiva = gNumeros[Perspectiva];
    c.DesfoqueMm = gNumeros[Desfoque];
    c.Ruido = gNumeros[Ruido];
    c.Luz = gNumeros[Luz];
    c.TracosQuebrados = gNumeros[Quebrados];
    c.LinhaCaneta = gNumeros[Caneta] != 0;
    c.Borrado = Inteiro(gNumeros[Borrado]);
    c.Bitonal = gNumeros[Bitonal] != 0;
    c.Largura = Inteiro(gNumeros[Largura]);
    c.Altura = Inteiro(gNumeros[Altura]);
    c.Semente = static_cast<std::uint32_t>(gNumeros[Semente]);
    gFigura = cmc7::sintetico::Gera(c);
    for (std::size_t k = 0; k < 4; ++k) {
        gCantos[2 * k] = gFigura.Cantos[k].x;
        gCantos[2 * k + 1] = gFigura.Cantos[k].y;
    }
}

const std::uint8_t* cmc7_figura() { return gFigura.Imagem.pixels.data(); }
int cmc7_figura_largura() { return gFigura.Imagem.width; }
int cmc7_figura_altura() { return gFigura.Imagem.height; }
const double* cmc7_figura_cantos() { return gCantos.data(); }

} // extern "C"

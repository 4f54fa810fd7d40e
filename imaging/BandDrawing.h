// The band as the strokes printed on the cheque: every character is seven
// vertical strokes whose six intervals (two of them long) carry the code.
// Strokes are cut to each character's outline and the printed blank
// positions are kept, as on a cheque; still, the drawing is for display and
// tests, not a bank-grade print (which needs magnetic ink and a certified
// font).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ImageView.h"

namespace cmc7 {

// The quiet margin around a drawn band, in millimetres.
inline constexpr double MargemDesenhoMm = 3.0;
// Limits that bound a drawing's size: at most 255 characters (the engine's
// longest text) and 72 to 2400 dpi, so the largest raster is a 255-character
// band at 2400 dpi, about 77000 x 840 pixels (65 MB).
inline constexpr std::size_t MaxCaracteresDesenho = 255;
inline constexpr double MinDpiDesenho = 72.0;
inline constexpr double MaxDpiDesenho = 2400.0;

// What stops a text from being drawn: the first character the code has no
// strokes for (1-based position and the byte), an empty or too long text,
// or a resolution out of range (Posicao 0 for these three).
struct ErroDesenho {
    std::size_t Posicao = 0; // 0 when no single character is at fault
    char Caractere = '\0';
    std::string Mensagem;    // Portuguese, ready for the user
};

// How the band is laid out and drawn.
struct OpcoesDesenho {
    // The blank positions a cheque prints after the second '<' and after
    // '>' (the text itself never holds them); only for a text laid out as
    // the printed band.
    bool Brancos = true;
    // Strokes cut to each character's outline, so people can read it;
    // otherwise every stroke runs the whole height.
    bool Contornos = true;
};

// The characters that can be drawn: the digits, '<', '>' and ':'.
bool PodeDesenhar(char c) noexcept;

// The band as SVG, in millimetres at the nominal geometry, white
// background, a quiet margin around it.
std::optional<std::string> DesenhaSvg(std::string_view banda, ErroDesenho* erro = nullptr);
std::optional<std::string> DesenhaSvg(std::string_view banda, const OpcoesDesenho& opcoes,
                                      ErroDesenho* erro = nullptr);

// The band as a grey raster at `dpi` dots per inch (72 to 2400), with a
// quiet margin around it, strokes anti-aliased.
std::optional<GrayImage> DesenhaImagem(std::string_view banda, double dpi = 300.0,
                                       ErroDesenho* erro = nullptr);
std::optional<GrayImage> DesenhaImagem(std::string_view banda, double dpi, const OpcoesDesenho& opcoes,
                                       ErroDesenho* erro = nullptr);

} // namespace cmc7

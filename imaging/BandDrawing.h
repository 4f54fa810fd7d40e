// The band as the strokes printed on the cheque: every character is seven
// vertical strokes whose six intervals (two of them long) carry the code.
// Strokes are drawn at full height: the drawing is for display and tests,
// not a bank-grade print (which needs magnetic ink and a certified font).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ImageView.h"

namespace cmc7 {

// What stops a text from being drawn: the first character the code has no
// strokes for (1-based position and the byte), or an empty text.
struct ErroDesenho {
    std::size_t Posicao = 0; // 0 for an empty text
    char Caractere = '\0';
    std::string Mensagem;    // Portuguese, ready for the user
};

// The characters that can be drawn: the digits, '<', '>' and ':'.
bool PodeDesenhar(char c) noexcept;

// The band as SVG, in millimetres at the nominal geometry, white
// background, a quiet margin around it.
std::optional<std::string> DesenhaSvg(std::string_view banda, ErroDesenho* erro = nullptr);

// The band as a grey raster at `dpi` dots per inch (72 to 2400), with a
// quiet margin around it, strokes anti-aliased.
std::optional<GrayImage> DesenhaImagem(std::string_view banda, double dpi = 300.0,
                                       ErroDesenho* erro = nullptr);

} // namespace cmc7

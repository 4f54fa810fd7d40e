// The stroke code of the band, shared by the drawing and the reader: every
// character is seven vertical strokes with six intervals between them, and
// exactly two of the intervals are long.  Which two says the character.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cmc7::traco {

// Nominal geometry, in millimetres.  Real prints vary by about 10%, so the
// reader never uses these to fix an interval: each character carries its
// own clock.
inline constexpr double LarguraTraco = 0.15;    // stroke width
inline constexpr double IntervaloCurto = 0.30;  // centre to centre across a short interval
inline constexpr double IntervaloLongo = 0.50;  // across a long one
inline constexpr double Passo = 3.175;          // character pitch (8 per inch)
inline constexpr double AlturaDigito = 2.85;
inline constexpr double AlturaSimbolo = 2.70;
inline constexpr int Tracos = 7;
inline constexpr int Intervalos = 6;

// The long intervals of a character as a bit mask: bit i-1 for interval i
// (intervals numbered 1 to 6 from the left).
constexpr std::uint8_t Longos(int a, int b) noexcept
{
    return static_cast<std::uint8_t>((1u << (a - 1)) | (1u << (b - 1)));
}

struct Codigo {
    char Caractere;
    std::uint8_t Mascara;
};

// The printed characters.  Two further symbols exist (long intervals 2,6
// and 4,6) but are not printed on Brazilian cheques: they are not drawn,
// and the reader takes them for an uncertain character.
inline constexpr std::array<Codigo, 13> Tabela{{
    {'0', Longos(3, 4)}, {'1', Longos(1, 5)}, {'2', Longos(2, 3)}, {'3', Longos(1, 3)},
    {'4', Longos(1, 4)}, {'5', Longos(4, 5)}, {'6', Longos(3, 5)}, {'7', Longos(1, 2)},
    {'8', Longos(2, 5)}, {'9', Longos(2, 4)}, {'<', Longos(3, 6)}, {'>', Longos(5, 6)},
    {':', Longos(1, 6)},
}};

// The mask of a drawable character, 0 for any other.
constexpr std::uint8_t MascaraDe(char c) noexcept
{
    for (const Codigo& k : Tabela) {
        if (k.Caractere == c) {
            return k.Mascara;
        }
    }
    return 0;
}

// The character of a mask of two long intervals; '\0' for a mask that is
// none of the printed characters (including the two unprinted symbols).
constexpr char CaractereDe(std::uint8_t mascara) noexcept
{
    for (const Codigo& k : Tabela) {
        if (k.Mascara == mascara) {
            return k.Caractere;
        }
    }
    return '\0';
}

constexpr bool EhSimbolo(char c) noexcept { return c == '<' || c == '>' || c == ':'; }
constexpr bool EhDigito(char c) noexcept { return c >= '0' && c <= '9'; }

// The printed outline of a character, so people can read it: each of the
// seven strokes carries ink only on some of the AlturasContorno rows that
// divide a digit's height (bit j of a stroke's mask is row j, from the
// top).  The cuts often take far more than a third of a stroke: the 0 is
// an oval, the 7's first strokes exist only near its top.
inline constexpr int AlturasContorno = 24;
using Contorno = std::array<std::uint32_t, Tracos>;

// The outline of a drawable character; every row of every stroke inked
// for any other.
Contorno ContornoDe(char c) noexcept;

// One stroke (or one inked piece of a stroke) of a drawn band, in
// millimetres from the top left of the band's first position (x to the
// right, y down).
struct Retangulo {
    double x0, y0, x1, y1;
};

// The strokes of a line of printed positions at the nominal geometry, a
// position per character, one pitch apart.  A space is a blank position;
// other characters that cannot be drawn are left out too.  With
// `contornos`, each stroke is cut to its character's outline; without,
// strokes run the whole height (digits AlturaDigito, symbols AlturaSimbolo,
// centred on the digits).
std::vector<Retangulo> TracosDaBanda(std::string_view posicoes, bool contornos = true);

} // namespace cmc7::traco

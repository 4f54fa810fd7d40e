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

// One stroke of a drawn band, in millimetres from the top left of the
// band's first character (x to the right, y down).
struct Retangulo {
    double x0, y0, x1, y1;
};

// The strokes of a text of drawable characters at the nominal geometry,
// digits and symbols centred on one line of height AlturaDigito.
// Characters that cannot be drawn are left out (their place stays empty).
std::vector<Retangulo> TracosDaBanda(std::string_view banda);

} // namespace cmc7::traco

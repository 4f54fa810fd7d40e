// Reading a character by its outline: at 85 to 150 dpi the seven strokes
// of a character merge into one shape, and the shape is what is left to
// read.  A small network, trained offline (scripts/outline_models.py) and
// carried as data in the source, scores the character's darkness on a
// coarse grid.  It also confirms the stroke reading where the strokes are
// resolved.
#pragma once

#include <array>
#include <cstddef>

namespace cmc7::leitor {

inline constexpr int ColunasContorno = 12;  // across the character, first to last stroke and a margin
inline constexpr int AlturasGrade = 12;     // from the strokes' top to their bottom
inline constexpr int EntradasContorno = ColunasContorno * AlturasGrade;
// The classes: the 13 printed characters, then "no character" (a blank
// position, a mark, a place between characters).
inline constexpr char ClassesContorno[] = "0123456789<>:";
inline constexpr int NumClassesContorno = 14;

using GradeContorno = std::array<float, EntradasContorno>;

struct LeituraContorno {
    char caractere = '?';   // '?' for "no character"
    float probabilidade = 0;
    float segunda = 0;      // the next most likely class
    std::array<float, NumClassesContorno> probabilidades{};
};

// The model's reading of a grid; with no trained model, every class alike.
LeituraContorno LeContorno(const GradeContorno& grade);

// Whether the source carries a trained model (the first build of a fresh
// model does not).
bool ModeloContornoTreinado() noexcept;

// The probability the model gives a character ('?' for none).
float ProbabilidadeDe(const LeituraContorno& l, char caractere);

} // namespace cmc7::leitor

/*
 * Scores a character's grid with a small two-layer network and turns the scores into class
 * probabilities. LeContorno normalises the inputs, passes them through the hidden units and the
 * output layer, and records the best and second-best class. ProbabilidadeDe then looks up one
 * character in that finished result.
 */
#include "OutlineReading.h"

#include <algorithm>
#include <cmath>

namespace cmc7::leitor {

namespace {

// The trained network: EntradasContorno inputs, Ocultas units (ReLU),
// NumClassesContorno outputs (softmax).
#include "OutlineModel.inc"

} // namespace

LeituraContorno LeContorno(const GradeContorno& grade)
{
    std::array<float, Ocultas> oculta{};
    for (std::size_t h = 0; h < static_cast<std::size_t>(Ocultas); ++h) {
        float s = B1[h];
        const float* w = W1[h];
        for (std::size_t i = 0; i < static_cast<std::size_t>(EntradasContorno); ++i) {
            s += w[i] * (grade[i] - Media[i]) * Escala[i];
        }
        oculta[h] = std::max(0.0f, s);
    }
    LeituraContorno l;
    float maior = -1e30f;
    std::array<float, NumClassesContorno> z{};
    for (std::size_t c = 0; c < static_cast<std::size_t>(NumClassesContorno); ++c) {
        float s = B2[c];
        for (std::size_t h = 0; h < static_cast<std::size_t>(Ocultas); ++h) {
            s += W2[c][h] * oculta[h];
        }
        z[c] = s;
        maior = std::max(maior, s);
    }
    float soma = 0;
    for (std::size_t c = 0; c < z.size(); ++c) {
        // Subtracting the largest score keeps the exponents at or below 0, so exp cannot overflow
        // and soma is at least 1 for the division below.
        l.probabilidades[c] = std::exp(z[c] - maior);
        soma += l.probabilidades[c];
    }
    std::size_t melhor = 0;
    for (std::size_t c = 0; c < z.size(); ++c) {
        l.probabilidades[c] /= soma;
        if (l.probabilidades[c] > l.probabilidades[melhor]) {
            melhor = c;
        }
    }
    for (std::size_t c = 0; c < z.size(); ++c) {
        if (c != melhor) {
            l.segunda = std::max(l.segunda, l.probabilidades[c]);
        }
    }
    l.probabilidade = l.probabilidades[melhor];
    // Index 13 is the no-character class, which has no printable entry, so it becomes '?'.
    l.caractere = melhor < 13 ? ClassesContorno[melhor] : '?';
    return l;
}

bool ModeloContornoTreinado() noexcept { return ModeloTreinado; }

float ProbabilidadeDe(const LeituraContorno& l, char caractere)
{
    for (std::size_t c = 0; c < 13; ++c) {
        if (ClassesContorno[c] == caractere) {
            return l.probabilidades[c];
        }
    }
    // '?' is not among the 13 characters, so it ends here, as does any other unknown character.
    return l.probabilidades[13];
}

} // namespace cmc7::leitor

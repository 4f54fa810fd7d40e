// Scoring a text read against the text drawn, character by character:
// the two are aligned (edit distance, '?' cheaper than another character),
// so a character missing or one too many shifts nothing after it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace cmc7::bench {

struct Placar {
    long exatos = 0, incertos = 0, errados = 0;
    long linhasExatas = 0, linhasErradas = 0, linhas = 0;
    double ms = 0;
};

// Aligns the text read with the truth (edit distance; '?' costs less than
// another character) and counts each character's outcome.
inline void Pontua(const std::string& lido, const std::string& certo, Placar& p)
{
    const std::size_t n = lido.size(), m = certo.size();
    std::vector<double> d((n + 1) * (m + 1));
    const auto D = [&](std::size_t i, std::size_t j) -> double& { return d[i * (m + 1) + j]; };
    for (std::size_t i = 0; i <= n; ++i) {
        D(i, 0) = static_cast<double>(i);
    }
    for (std::size_t j = 0; j <= m; ++j) {
        D(0, j) = static_cast<double>(j);
    }
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const double troca = lido[i - 1] == certo[j - 1] ? 0.0 : lido[i - 1] == '?' ? 0.5 : 1.0;
            D(i, j) = std::min({D(i - 1, j - 1) + troca, D(i - 1, j) + 1, D(i, j - 1) + 1});
        }
    }
    long exatos = 0, incertos = 0, errados = 0;
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0) {
            const double troca = lido[i - 1] == certo[j - 1] ? 0.0 : lido[i - 1] == '?' ? 0.5 : 1.0;
            if (D(i, j) == D(i - 1, j - 1) + troca) {
                (troca == 0 ? exatos : troca < 1 ? incertos : errados) += 1;
                --i, --j;
                continue;
            }
        }
        if (i > 0 && D(i, j) == D(i - 1, j) + 1) {
            errados += lido[i - 1] != '?' ? 1 : 0; // a character where there is none
            --i;
        } else {
            ++incertos; // a character missing
            --j;
        }
    }
    p.exatos += exatos, p.incertos += incertos, p.errados += errados;
    ++p.linhas;
    p.linhasExatas += exatos == static_cast<long>(m) && errados == 0 && n == m ? 1 : 0;
    p.linhasErradas += errados > 0 ? 1 : 0;
}


} // namespace cmc7::bench

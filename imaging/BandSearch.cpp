// Finding where a band may lie: the band is a long, thin row of vertical
// strokes, so in small blocks of the picture the grey changes far more
// along the band than across it.  Blocks where that holds are joined into
// regions, and long thin regions become candidate lines.  The same with
// the roles swapped finds bands that run down a picture turned by 90
// degrees.  The decoding tells a true band from a false one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ReaderParts.h"

namespace cmc7::leitor {

namespace {

constexpr int Bloco = 6;

struct Regiao {
    double sw = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int blocos = 0;
};

} // namespace

std::vector<Candidato> ProcuraCandidatos(ImageView imagem, std::size_t maximo, bool ampliada)
{
    std::vector<Candidato> saida;
    if (imagem.empty() || imagem.width < 16 || imagem.height < 16 || maximo == 0) {
        return saida;
    }
    // Large photos are searched at half size: their strokes are several
    // pixels wide, and this part only needs to see where the band is.
    // Small pictures can be searched at twice their size: at 85 to 150 dpi
    // the band is only 10 to 17 pixels high, not two blocks.
    double fator = 1;
    std::vector<std::uint8_t> metade;
    ImageView v = imagem;
    if (ampliada) {
        fator = 0.5;
        const int w = imagem.width * 2, h = imagem.height * 2;
        metade.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) {
            const int y0 = std::max(0, (y - 1) / 2), y1 = std::min(imagem.height - 1, (y + 1) / 2);
            const std::uint8_t* a = imagem.row(y0);
            const std::uint8_t* b = imagem.row(y1);
            std::uint8_t* o = metade.data() + static_cast<std::ptrdiff_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                const int x0 = std::max(0, (x - 1) / 2), x1 = std::min(imagem.width - 1, (x + 1) / 2);
                o[x] = static_cast<std::uint8_t>((a[x0] + a[x1] + b[x0] + b[x1] + 2) >> 2);
            }
        }
        v = ImageView(metade.data(), w, h, w);
    } else if (static_cast<long long>(imagem.width) * imagem.height > 6'000'000LL) {
        fator = 2;
        const int w = imagem.width / 2, h = imagem.height / 2;
        metade.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* a = imagem.row(2 * y);
            const std::uint8_t* b = imagem.row(2 * y + 1);
            std::uint8_t* o = metade.data() + static_cast<std::ptrdiff_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                o[x] = static_cast<std::uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
            }
        }
        v = ImageView(metade.data(), w, h, w);
    }
    const int bw = (v.width - 1) / Bloco, bh = (v.height - 1) / Bloco;
    if (bw < 3 || bh < 2) {
        return saida;
    }
    const std::size_t nb = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh);
    // Grey change along rows (gx) on every other row, and down columns (gy)
    // on every other column, summed per block.
    std::vector<float> gx(nb, 0.0f), gy(nb, 0.0f);
    for (int by = 0; by < bh; ++by) {
        for (int yy = 0; yy < Bloco; ++yy) {
            const int y = by * Bloco + yy;
            const std::uint8_t* a = v.row(y);
            const std::uint8_t* b = v.row(y + 1);
            for (int bx = 0; bx < bw; ++bx) {
                const std::uint8_t* pa = a + bx * Bloco;
                const std::uint8_t* pb = b + bx * Bloco;
                int sx = 0, sy = 0;
                if ((yy & 1) == 0) {
                    for (int i = 0; i < Bloco; ++i) {
                        sx += std::abs(pa[i + 1] - pa[i]);
                    }
                }
                for (int i = 0; i < Bloco; i += 2) {
                    sy += std::abs(pb[i] - pa[i]);
                }
                const std::size_t k = static_cast<std::size_t>(by) * static_cast<std::size_t>(bw) + static_cast<std::size_t>(bx);
                gx[k] += static_cast<float>(sx);
                gy[k] += static_cast<float>(sy);
            }
        }
    }
    const float porPixel = 1.0f / (Bloco * Bloco / 2);

    for (int orientacao = 0; orientacao < 2; ++orientacao) {
        // Orientation 0: strokes up and down, the band across the picture.
        std::vector<float> s(nb);
        for (std::size_t k = 0; k < nb; ++k) {
            const float ao = orientacao == 0 ? gx[k] : gy[k];
            const float atraves = orientacao == 0 ? gy[k] : gx[k];
            s[k] = std::max(0.0f, (ao - 1.5f * atraves) * porPixel);
        }
        std::vector<float> ordem(s);
        const std::size_t p = nb - 1 - nb / 200;
        std::nth_element(ordem.begin(), ordem.begin() + static_cast<std::ptrdiff_t>(p), ordem.end());
        const float limiar = std::max(6.0f, 0.25f * ordem[p]);
        std::vector<std::uint8_t> marca(nb, 0);
        for (std::size_t k = 0; k < nb; ++k) {
            marca[k] = s[k] >= limiar ? 1 : 0;
        }
        // Close gaps of up to four blocks along the band's way: the white
        // between two characters is that wide in a fine scan.
        std::vector<std::uint8_t> fechado(marca);
        const int linhas = orientacao == 0 ? bh : bw, ao = orientacao == 0 ? bw : bh;
        for (int l = 0; l < linhas; ++l) {
            const auto k = [&](int i) {
                return orientacao == 0 ? static_cast<std::size_t>(l) * static_cast<std::size_t>(bw) + static_cast<std::size_t>(i)
                                       : static_cast<std::size_t>(i) * static_cast<std::size_t>(bw) + static_cast<std::size_t>(l);
            };
            int ultimo = -100;
            for (int i = 0; i < ao; ++i) {
                if (marca[k(i)] == 0) {
                    continue;
                }
                if (i - ultimo > 1 && i - ultimo <= 5) {
                    for (int j = ultimo + 1; j < i; ++j) {
                        fechado[k(j)] = 1;
                    }
                }
                ultimo = i;
            }
        }
        // Regions of 8-connected blocks.
        std::vector<int> pilha;
        std::vector<Regiao> regioes;
        for (std::size_t k0 = 0; k0 < nb; ++k0) {
            if (fechado[k0] != 1) {
                continue;
            }
            Regiao r;
            fechado[k0] = 2;
            pilha.assign(1, static_cast<int>(k0));
            while (!pilha.empty()) {
                const int k = pilha.back();
                pilha.pop_back();
                const int bx = k % bw, by = k / bw;
                const double w = std::max(s[static_cast<std::size_t>(k)], limiar * 0.5f);
                r.sw += w, r.sx += w * bx, r.sy += w * by;
                r.sxx += w * bx * bx, r.syy += w * by * by, r.sxy += w * bx * by;
                ++r.blocos;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = bx + dx, y = by + dy;
                        if (x < 0 || y < 0 || x >= bw || y >= bh) {
                            continue;
                        }
                        const std::size_t q = static_cast<std::size_t>(y) * static_cast<std::size_t>(bw) + static_cast<std::size_t>(x);
                        if (fechado[q] == 1) {
                            fechado[q] = 2;
                            pilha.push_back(static_cast<int>(q));
                        }
                    }
                }
            }
            if (r.blocos >= 6) {
                regioes.push_back(r);
            }
        }
        for (const Regiao& r : regioes) {
            const double mx = r.sx / r.sw, my = r.sy / r.sw;
            const double cxx = r.sxx / r.sw - mx * mx, cyy = r.syy / r.sw - my * my, cxy = r.sxy / r.sw - mx * my;
            const double ang = 0.5 * std::atan2(2 * cxy, cxx - cyy);
            const double tr = cxx + cyy, det = cxx * cyy - cxy * cxy;
            const double l1 = tr / 2 + std::sqrt(std::max(0.0, tr * tr / 4 - det));
            const double l2 = std::max(0.0, tr / 2 - std::sqrt(std::max(0.0, tr * tr / 4 - det)));
            const double comprimento = std::sqrt(12 * l1) + 1, espessura = std::sqrt(12 * l2) + 1;
            double dx = std::cos(ang), dy = std::sin(ang);
            // The band runs across its strokes: near the rows for
            // orientation 0, near the columns for 1.
            const double desvio = orientacao == 0 ? std::abs(dy) : std::abs(dx);
            if (desvio > std::sin(30.0 * 3.14159265358979 / 180) || comprimento < 3 * espessura || comprimento < 12) {
                continue;
            }
            if ((orientacao == 0 && dx < 0) || (orientacao == 1 && dy < 0)) {
                dx = -dx, dy = -dy;
            }
            Candidato c;
            const double escala = Bloco * fator;
            c.cx = (mx + 0.5) * escala, c.cy = (my + 0.5) * escala;
            c.dx = dx, c.dy = dy;
            c.espessura = espessura * escala;
            c.forca = r.sw * std::min(1.0, comprimento / (8 * espessura));
            c.densidade = r.sw / r.blocos;
            saida.push_back(c);
        }
    }
    std::sort(saida.begin(), saida.end(), [](const Candidato& a, const Candidato& b) { return a.forca > b.forca; });
    // Pieces of one line (a band cut by a pen line) give one candidate: the
    // strongest, most often the longest piece.
    std::vector<Candidato> unicos;
    for (const Candidato& c : saida) {
        bool repetido = false;
        for (const Candidato& u : unicos) {
            const double paralelo = std::abs(c.dx * u.dx + c.dy * u.dy);
            const double distancia = std::abs((c.cx - u.cx) * -u.dy + (c.cy - u.cy) * u.dx);
            repetido = repetido || (paralelo > 0.995 && distancia < std::max(u.espessura, c.espessura));
        }
        if (!repetido) {
            unicos.push_back(c);
        }
    }
    // A band's blocks are its strokes' edges close together, each block
    // strong; handwriting and printed text have fewer edges per block.  The
    // lines are decoded in the order of their strength weighed by the square
    // of their mean strength per block, so that the band comes first even
    // beside larger writing.
    const auto ordem = [](const Candidato& c) { return c.forca * c.densidade * c.densidade; };
    std::stable_sort(unicos.begin(), unicos.end(), [&](const Candidato& a, const Candidato& b) { return ordem(a) > ordem(b); });
    if (unicos.size() > maximo) {
        unicos.resize(maximo);
    }
    return unicos;
}

} // namespace cmc7::leitor

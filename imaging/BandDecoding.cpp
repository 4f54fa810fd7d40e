// Following one candidate line: straightening the band along it, finding
// its characters, and decoding each one from the intervals between its
// strokes.
//
// The band is sampled along the line into a straight strip, rows running
// from the strokes' top to their bottom.  The strip gives several
// profiles across the band (the rows' median, and six slices from top to
// bottom read apart): a pen line or a cut stroke spoils only some of them.  Characters are found by the wide white gaps between them; each
// character carries its own clock (its seven strokes span four short and
// two long intervals), so it is measured on its own, never against a
// millimetre scale.  Each character's profile is matched against the
// stroke pattern of every character of the code, the pattern's ends fitted
// to the character's ends; the character whose pattern fits best by a
// clear margin in most profiles is taken, and that margin is its
// confidence.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "OutlineReading.h"
#include "ReaderParts.h"
#include "StrokeCode.h"

namespace cmc7::leitor {

namespace {

constexpr int Linhas = 24;  // rows of the straightened strip
constexpr int Fatias = 6;   // slices read apart
constexpr int Perfis = Fatias + 1;

float Amostra(ImageView img, double x, double y)
{
    if (!(x >= 0 && y >= 0 && x <= img.width - 1 && y <= img.height - 1)) {
        return 255.0f;
    }
    const int x0 = std::min(static_cast<int>(x), img.width - 2 < 0 ? 0 : img.width - 2);
    const int y0 = std::min(static_cast<int>(y), img.height - 2 < 0 ? 0 : img.height - 2);
    const int x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
    const float a = static_cast<float>(x - x0), b = static_cast<float>(y - y0);
    const std::uint8_t* r0 = img.row(y0);
    const std::uint8_t* r1 = img.row(y1);
    return (r0[x0] * (1 - a) + r0[x1] * a) * (1 - b) + (r1[x0] * (1 - a) + r1[x1] * a) * b;
}

// n samples along a straight run, the k-th at (x + k sx, y + k sy), as
// Amostra gives them, written `passo` floats apart.  The part of the run
// well inside the picture is sampled without the checks at the border.
void AmostraCorrida(ImageView img, double x, double y, double sx, double sy, int n, float* saida, std::ptrdiff_t passo = 1)
{
    if (n <= 0) {
        return;
    }
    // The k for which both coordinates stay within [1, size - 2]: there
    // every sample and its neighbours are inside.
    const double lim[2] = {img.width - 2.0, img.height - 2.0};
    const double xf = x + (n - 1) * sx, yf = y + (n - 1) * sy;
    int ini = 0, fim = n;
    if (!(x >= 1 && y >= 1 && x <= lim[0] && y <= lim[1] && xf >= 1 && yf >= 1 && xf <= lim[0] && yf <= lim[1])) {
        double k0 = 0, k1 = n - 1;
        const double p[2] = {x, y}, d[2] = {sx, sy};
        for (int e = 0; e < 2; ++e) {
            if (std::abs(d[e]) < 1e-12) {
                if (!(p[e] >= 1 && p[e] <= lim[e])) {
                    k0 = 1, k1 = 0;
                }
                continue;
            }
            double a = (1 - p[e]) / d[e], b = (lim[e] - p[e]) / d[e];
            if (a > b) {
                std::swap(a, b);
            }
            k0 = std::max(k0, a), k1 = std::min(k1, b);
        }
        ini = n, fim = n;
        if (k1 >= k0) {
            // A sample off by a rounding at either end takes the checks.
            ini = static_cast<int>(std::ceil(k0)) + 1, fim = std::min(n, static_cast<int>(std::floor(k1)));
            ini = std::min(ini, fim);
        }
    }
    for (int k = 0; k < ini; ++k) {
        saida[k * passo] = Amostra(img, x + k * sx, y + k * sy);
    }
    for (int k = ini; k < fim; ++k) {
        const double px = x + k * sx, py = y + k * sy;
        const int x0 = static_cast<int>(px), y0 = static_cast<int>(py);
        const float a = static_cast<float>(px - x0), b = static_cast<float>(py - y0);
        const std::uint8_t* r0 = img.row(y0) + x0;
        const std::uint8_t* r1 = r0 + img.stride;
        saida[k * passo] = (r0[0] * (1 - a) + r0[1] * a) * (1 - b) + (r1[0] * (1 - a) + r1[1] * a) * b;
    }
    for (int k = fim; k < n; ++k) {
        saida[k * passo] = Amostra(img, x + k * sx, y + k * sy);
    }
}

bool NaImagem(ImageView img, Ponto p) { return p.x >= 0 && p.y >= 0 && p.x <= img.width - 1 && p.y <= img.height - 1; }

// The band's frame: u along the line, v across it (towards the band's
// bottom when read along +u); top(u) and bottom(u) are the strokes' ends.
struct Moldura {
    double cx, cy, dx, dy, nx, ny;
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    double u0 = 0, u1 = 0;
    int meia = 0; // the half height of the strip searched across the line
    Ponto Em(double u, double v) const { return {cx + u * dx + v * nx, cy + u * dy + v * ny}; }
    double Topo(double u) const { return a0 + a1 * u; }
    double Base(double u) const { return b0 + b1 * u; }
    double Altura(double u) const { return Base(u) - Topo(u); }
    // How far past each end the strip decoded reaches: beside a band the
    // paper is clear.
    double Margem() const { return 1.2 * Altura((u0 + u1) / 2); }
    // How far from the line the band's edges reach at its ends.
    double Borda() const { return std::max({std::abs(Topo(u0)), std::abs(Base(u0)), std::abs(Topo(u1)), std::abs(Base(u1))}); }
    // Whether the frame, with the margin decoded beyond each end, is long
    // enough to hold a whole band: a band is about 37 times as long as it
    // is tall, and half that leaves room for a far end printed smaller and
    // a height taken too large.
    bool CabeBanda() const { return u1 - u0 + 2 * Margem() >= 20 * Altura((u0 + u1) / 2); }
    // Whether the band's four corners lie inside the picture.
    bool Dentro(ImageView img) const
    {
        for (const double u : {u0, u1}) {
            for (const double v : {Topo(u), Base(u)}) {
                if (!NaImagem(img, Em(u, v))) {
                    return false;
                }
            }
        }
        return true;
    }
};

// Whether two frames of one line put an edge of the band over a pixel apart
// at either end.
bool Difere(const Moldura& a, const Moldura& b)
{
    const double d = std::max({std::abs(a.Topo(a.u0) - b.Topo(a.u0)), std::abs(a.Topo(a.u1) - b.Topo(a.u1)),
                               std::abs(a.Base(a.u0) - b.Base(a.u0)), std::abs(a.Base(a.u1) - b.Base(a.u1))});
    return d > 1.0;
}

// Where the line crosses the picture: the u range inside it.
bool Corta(ImageView img, const Moldura& m, double& umin, double& umax)
{
    umin = -1e9, umax = 1e9;
    const double p[2] = {m.cx, m.cy}, d[2] = {m.dx, m.dy}, lim[2] = {img.width - 1.0, img.height - 1.0};
    for (int i = 0; i < 2; ++i) {
        if (std::abs(d[i]) < 1e-9) {
            if (p[i] < 0 || p[i] > lim[i]) {
                return false;
            }
            continue;
        }
        double t0 = (0 - p[i]) / d[i], t1 = (lim[i] - p[i]) / d[i];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        umin = std::max(umin, t0), umax = std::min(umax, t1);
    }
    return umax - umin > 8;
}

// The line most of the weight lies close to (within 1.5 pixels), of the
// lines through two of the points; false when no two stand apart.
bool Consenso(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w, double& a, double& b)
{
    const std::size_t n = x.size();
    // Over 40 points, pairs are drawn from every few of them.
    const std::size_t passo = std::max<std::size_t>(1, (n + 39) / 40);
    double melhor = 0;
    for (std::size_t i = 0; i < n; i += passo) {
        for (std::size_t j = i + passo; j < n; j += passo) {
            if (std::abs(x[j] - x[i]) < 1e-6 || w[i] <= 0 || w[j] <= 0) {
                continue;
            }
            const double bb = (y[j] - y[i]) / (x[j] - x[i]), aa = y[i] - bb * x[i];
            double perto = 0;
            for (std::size_t k = 0; k < n; ++k) {
                perto += std::abs(y[k] - aa - bb * x[k]) <= 1.5 ? w[k] : 0.0;
            }
            if (perto > melhor) {
                melhor = perto, a = aa, b = bb;
            }
        }
    }
    return melhor > 0;
}

// Least-squares line y = a + b x with weights, dropping outliers once: the
// points far from a first least-squares fit, or with porConsenso from the
// line most of them agree on (see Consenso).  A run of points off to one
// side at one end tilts the first but not the second; a long straight run
// off the rest (a pen line along the band's edge) may lead the second.
bool Ajusta(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w, double& a, double& b,
            bool porConsenso = false)
{
    std::vector<double> peso(w);
    for (int volta = 0; volta < 2; ++volta) {
        if (volta == 0 && porConsenso) {
            if (!Consenso(x, y, peso, a, b)) {
                return false;
            }
        } else {
            double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                sw += peso[i], sx += peso[i] * x[i], sy += peso[i] * y[i];
                sxx += peso[i] * x[i] * x[i], sxy += peso[i] * x[i] * y[i];
            }
            if (sw <= 0) {
                return false;
            }
            const double det = sw * sxx - sx * sx;
            if (std::abs(det) < 1e-9 * sw * sw) {
                b = 0, a = sy / sw;
            } else {
                b = (sw * sxy - sx * sy) / det, a = (sy - b * sx) / sw;
            }
        }
        if (volta == 1) {
            break;
        }
        std::vector<double> res;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (peso[i] > 0) {
                res.push_back(std::abs(y[i] - a - b * x[i]));
            }
        }
        std::nth_element(res.begin(), res.begin() + static_cast<std::ptrdiff_t>(res.size() / 2), res.end());
        const double limite = std::max(1.5, 3 * res[res.size() / 2]);
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (std::abs(y[i] - a - b * x[i]) > limite) {
                peso[i] = 0;
            }
        }
    }
    return true;
}

// The pieces of the band a frame's edges were fitted to, and the frame as
// first fitted to them: enough to fit its edges again by consensus (see
// Ajusta) without sampling the strip again.
struct Pecas {
    Moldura antes{};
    std::vector<double> x, yt, yb, w;
};

// The frame with its edges fitted to its pieces by consensus, kept only as a
// band within the strip, about as tall at both ends; otherwise the frame as
// first fitted.
Moldura PorConsenso(const Pecas& p)
{
    Moldura o = p.antes;
    const bool ajustada = Ajusta(p.x, p.yt, p.w, o.a0, o.a1, true) && Ajusta(p.x, p.yb, p.w, o.b0, o.b1, true);
    const double c0 = o.Altura(o.u0), c1 = o.Altura(o.u1);
    if (!ajustada || !(std::min(c0, c1) >= 3 && std::max(c0, c1) <= 1.4 * std::min(c0, c1) && o.Borda() <= p.antes.meia)) {
        o = p.antes;
    }
    return o;
}

// Finds the band's top and bottom along the line and its extent, within
// alcance of the candidate's centre when given; its pieces go to `pecas`.
bool Refina(ImageView img, const Candidato& c, Moldura& m, double alcance, Pecas& pecas)
{
    m.cx = c.cx, m.cy = c.cy, m.dx = c.dx, m.dy = c.dy, m.nx = -c.dy, m.ny = c.dx;
    double umin = 0, umax = 0;
    if (!Corta(img, m, umin, umax)) {
        return false;
    }
    if (alcance > 0) {
        umin = std::max(umin, -alcance), umax = std::min(umax, alcance);
        if (umax - umin <= 8) {
            return false;
        }
    }
    // A large print (a photo close up) is sampled every other pixel: its
    // strokes are several pixels wide, and this step only finds where the
    // band runs.
    const double grao = c.espessura >= 60 ? 2.0 : 1.0;
    const int nu = static_cast<int>((umax - umin) / grao);
    int meia = static_cast<int>(std::max(10.0, 2.0 * c.espessura) / grao);
    // The strip sampled here is bounded by half a float per picture pixel
    // (at least a megabyte, at most 3 million floats), so the reader's
    // memory follows the picture's size.
    const long long teto = std::min(3'000'000LL, std::max(262'144LL, static_cast<long long>(img.width) * img.height / 2));
    meia = std::min(meia, std::max(10, static_cast<int>(teto / std::max(1, nu) / 2)));
    const int nv = 2 * meia + 1;
    m.meia = static_cast<int>(meia * grao);
    std::vector<float> r(static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv));
    for (int j = 0; j < nv; ++j) {
        const Ponto p = m.Em(umin, (j - meia) * grao);
        AmostraCorrida(img, p.x, p.y, grao * m.dx, grao * m.dy, nu, r.data() + static_cast<std::ptrdiff_t>(j) * nu);
    }
    const int pedaco = static_cast<int>(std::max(12.0, 1.6 * c.espessura) / grao);
    const int pedacos = nu / pedaco;
    if (pedacos < 3) {
        return false;
    }
    std::vector<double> forca(static_cast<std::size_t>(pedacos)), topo(forca.size()), base(forca.size()), centro(forca.size());
    // Each row's edges across the strokes (the grey change along the row
    // beyond the change down to the next row), summed over each piece:
    // energia[k * nv + j] for piece k and row j.
    std::vector<double> energia(static_cast<std::size_t>(pedacos) * static_cast<std::size_t>(nv), 0.0);
    std::vector<float> g(static_cast<std::size_t>(nu), 0.0f);
    for (int j = 0; j + 1 < nv; ++j) {
        const float* a = r.data() + static_cast<std::ptrdiff_t>(j) * nu;
        const float* b = a + nu;
        for (int i = 0; i + 1 < nu; ++i) {
            g[static_cast<std::size_t>(i)] = std::max(0.0f, std::abs(a[i + 1] - a[i]) - std::abs(b[i] - a[i]));
        }
        for (int k = 0; k < pedacos; ++k) {
            // Four sums side by side, so the additions need not wait on
            // one another.
            double s[4] = {0, 0, 0, 0};
            const int fim = std::min((k + 1) * pedaco, nu - 1);
            int i = k * pedaco;
            for (; i + 4 <= fim; i += 4) {
                s[0] += g[static_cast<std::size_t>(i)], s[1] += g[static_cast<std::size_t>(i) + 1];
                s[2] += g[static_cast<std::size_t>(i) + 2], s[3] += g[static_cast<std::size_t>(i) + 3];
            }
            for (; i < fim; ++i) {
                s[0] += g[static_cast<std::size_t>(i)];
            }
            energia[static_cast<std::size_t>(k) * static_cast<std::size_t>(nv) + static_cast<std::size_t>(j)] =
                ((s[0] + s[1]) + (s[2] + s[3])) / pedaco;
        }
    }
    for (int k = 0; k < pedacos; ++k) {
        const double* e = energia.data() + static_cast<std::ptrdiff_t>(k) * nv;
        int jm = 0;
        for (int j = 1; j < nv; ++j) {
            if (e[static_cast<std::size_t>(j)] > e[static_cast<std::size_t>(jm)]) {
                jm = j;
            }
        }
        const double pico = e[static_cast<std::size_t>(jm)];
        // Walk out from the peak while the rows hold strokes, across small
        // dips (a pen line, a broken stroke).
        const int folga = std::max(2, static_cast<int>(0.25 * c.espessura / grao));
        int t = jm, b = jm;
        for (int j = jm - 1, falta = 0; j >= 0 && falta <= folga; --j) {
            if (e[static_cast<std::size_t>(j)] >= 0.35 * pico) {
                t = j, falta = 0;
            } else {
                ++falta;
            }
        }
        for (int j = jm + 1, falta = 0; j < nv && falta <= folga; ++j) {
            if (e[static_cast<std::size_t>(j)] >= 0.35 * pico) {
                b = j, falta = 0;
            } else {
                ++falta;
            }
        }
        const std::size_t q = static_cast<std::size_t>(k);
        forca[q] = pico, topo[q] = (t - meia - 0.5) * grao, base[q] = (b - meia + 1.5) * grao, centro[q] = umin + (k + 0.5) * pedaco * grao;
    }
    const double maior = *std::max_element(forca.begin(), forca.end());
    if (maior < 4) {
        return false;
    }
    // The band: the run of strong pieces (small holes allowed) that holds
    // the most strength.
    int melhorIni = -1, melhorFim = -1, ini = -1, buraco = 0;
    double melhor = 0, soma = 0;
    for (int k = 0; k <= pedacos; ++k) {
        const bool forte = k < pedacos && forca[static_cast<std::size_t>(k)] >= 0.3 * maior;
        if (forte) {
            if (ini < 0) {
                ini = k, soma = 0;
            }
            soma += forca[static_cast<std::size_t>(k)];
            buraco = 0;
            if (soma > melhor) {
                melhor = soma, melhorIni = ini, melhorFim = k;
            }
        } else if (ini >= 0 && ++buraco > 5) {
            ini = -1;
        }
    }
    if (melhorIni < 0 || melhorFim - melhorIni < 2) {
        return false;
    }
    std::vector<double>& x = pecas.x;
    std::vector<double>& yt = pecas.yt;
    std::vector<double>& yb = pecas.yb;
    std::vector<double>& w = pecas.w;
    x.clear(), yt.clear(), yb.clear(), w.clear();
    for (int k = melhorIni; k <= melhorFim; ++k) {
        const std::size_t q = static_cast<std::size_t>(k);
        if (forca[q] >= 0.3 * maior) {
            x.push_back(centro[q]), yt.push_back(topo[q]), yb.push_back(base[q]), w.push_back(forca[q]);
        }
    }
    if (!Ajusta(x, yt, w, m.a0, m.a1) || !Ajusta(x, yb, w, m.b0, m.b1)) {
        return false;
    }
    m.u0 = umin + melhorIni * pedaco * grao;
    m.u1 = umin + (melhorFim + 1) * pedaco * grao;
    pecas.antes = m;
    // The band is about as tall at one end as at the other (a photo taken
    // askew changes that by a little).  Where the two fits make it far
    // taller at one end, one of them followed strokes cut short over a
    // stretch of the band (a run of characters whose outlines leave the
    // top bare): the edge that fits its pieces more closely gives both
    // their slant.
    const double h0 = m.Altura(m.u0), h1 = m.Altura(m.u1);
    if (h0 > 1.4 * h1 || h1 > 1.4 * h0) {
        const auto desvio = [&](const std::vector<double>& y, double a, double b) {
            double s = 0, sw = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                s += w[i] * std::abs(y[i] - (a + b * x[i])), sw += w[i];
            }
            return s / sw;
        };
        const bool topoMelhor = desvio(yt, m.a0, m.a1) <= desvio(yb, m.b0, m.b1);
        const double inclinacao = topoMelhor ? m.a1 : m.b1;
        const std::vector<double>& outra = topoMelhor ? yb : yt;
        std::vector<double> resto;
        for (std::size_t i = 0; i < x.size(); ++i) {
            resto.push_back(outra[i] - inclinacao * x[i]);
        }
        std::nth_element(resto.begin(), resto.begin() + static_cast<std::ptrdiff_t>(resto.size() / 2), resto.end());
        (topoMelhor ? m.b0 : m.a0) = resto[resto.size() / 2];
        (topoMelhor ? m.b1 : m.a1) = inclinacao;
    }
    const double h = m.Altura((m.u0 + m.u1) / 2);
    return h >= 3;
}

// A character's place in the profiles: its first and last strokes'
// centres, as first estimated.
struct Lugar {
    double primeiro = 0, ultimo = 0;
    bool medido = false;     // from the character's own ink, not filled in
    bool naCorrida = false;  // within a run of ink, placed by the run's width
};

// A fit of a stroke pattern to a place: its span from first to last stroke
// widened by `ds` steps of 2.5% about its middle, and shifted by `dx`
// tenths of a short interval.
double LarguraAjustada(const Lugar& l, int ds) { return (l.ultimo - l.primeiro) * (1 + 0.025 * ds); }
double InicioAjustado(const Lugar& l, int ds, int dx)
{
    const double span0 = l.ultimo - l.primeiro, curto = span0 / 7.2;
    return l.primeiro + 0.1 * curto * dx - (LarguraAjustada(l, ds) - span0) / 2;
}

// The stroke pattern of every code: the 7 stroke centres and 6 midpoints
// between them, as fractions of the span from the first to the last
// centre, for a few long-to-short ratios.
struct Padrao {
    char caractere;  // '\0' for the two symbols not printed on cheques
    std::array<float, 13> pos;
};

std::vector<Padrao> Padroes()
{
    std::vector<Padrao> p;
    std::vector<std::pair<char, std::uint8_t>> codigos;
    for (const traco::Codigo& k : traco::Tabela) {
        codigos.emplace_back(k.Caractere, k.Mascara);
    }
    codigos.emplace_back('\0', traco::Longos(2, 6));
    codigos.emplace_back('\0', traco::Longos(4, 6));
    for (const double razao : {1.5, 1.6, 1.7}) {
        for (const auto& [c, mascara] : codigos) {
            Padrao q{c, {}};
            double x[7] = {0};
            for (int k = 0; k < 6; ++k) {
                x[k + 1] = x[k] + ((mascara >> k & 1u) != 0 ? razao : 1.0);
            }
            for (int k = 0; k < 7; ++k) {
                q.pos[static_cast<std::size_t>(k)] = static_cast<float>(x[k] / x[6]);
            }
            for (int k = 0; k < 6; ++k) {
                q.pos[static_cast<std::size_t>(7 + k)] = static_cast<float>((x[k] + x[k + 1]) / 2 / x[6]);
            }
            p.push_back(q);
        }
    }
    return p;
}

constexpr int Codigos = 15; // patterns per ratio

float Interpola(const std::vector<float>& p, double u)
{
    if (!(u >= 0) || u >= static_cast<double>(p.size() - 1)) {
        return u < 0 ? p.front() : p.back();
    }
    const std::size_t i = static_cast<std::size_t>(u);
    const float f = static_cast<float>(u - static_cast<double>(i));
    return p[i] * (1 - f) + p[i + 1] * f;
}

constexpr std::array<std::array<std::int8_t, 3>, Codigos> NaoAjustados()
{
    std::array<std::array<std::int8_t, 3>, Codigos> a{};
    for (auto& k : a) {
        k = {-1, 0, 0};
    }
    return a;
}

struct Leitura1 {
    char caractere = '?';
    float confianca = 0;
    float nota = 0; // how well the best pattern fits, against the contrast
    float notaFatias = 0; // how well some pattern fits the slice it fits best
    std::array<char, Fatias> fatias{}; // the character each slice fits best, top first ('\0' none)
    // Where each code's strokes fitted best: its pattern's ratio, width
    // step and shift step (ratio -1: not fitted).
    std::array<std::array<std::int8_t, 3>, Codigos> ajustes = NaoAjustados();
};

// Decodes one character from the profiles (grey, 0 black).
Leitura1 DecodificaCaractere(const std::array<std::vector<float>, Perfis>& perfis, const Lugar& l, double passo,
                             const std::vector<Padrao>& padroes)
{
    const double span0 = l.ultimo - l.primeiro;
    const double curto = span0 / 7.2;
    std::array<std::array<float, Codigos>, Perfis> notas{};
    std::array<std::array<int, 3>, Codigos> ajustes;
    ajustes.fill({-1, 0, 0});
    const double centro = (l.primeiro + l.ultimo) / 2;
    for (std::size_t p = 0; p < Perfis; ++p) {
        const std::vector<float>& perfil = perfis[p];
        // Local white and ink: white from the gaps around the character.
        float branco = 0, tinta = 255;
        const int a = std::max(0, static_cast<int>(centro - 0.6 * passo));
        const int b = std::min(static_cast<int>(perfil.size()) - 1, static_cast<int>(centro + 0.6 * passo));
        for (int u = a; u <= b; ++u) {
            branco = std::max(branco, perfil[static_cast<std::size_t>(u)]);
            if (std::abs(u - centro) < 0.42 * passo) {
                tinta = std::min(tinta, perfil[static_cast<std::size_t>(u)]);
            }
        }
        const float contraste = branco - tinta;
        if (contraste < 15) {
            continue; // nothing to read here
        }
        const float k = 1.0f / contraste;
        // Every fit below samples the profile between these two ends; a
        // character well inside the profile needs no check at its ends.
        const double menor = l.primeiro - 0.2 * curto - 0.05 * span0, maior = l.ultimo + 0.2 * curto + 0.05 * span0;
        const bool dentro = menor >= 0 && maior < static_cast<double>(perfil.size()) - 1;
        const float* dados = perfil.data();
        const auto valor = [&](double u) {
            if (!dentro) {
                return Interpola(perfil, u);
            }
            const std::size_t i = static_cast<std::size_t>(u);
            const float f = static_cast<float>(u - static_cast<double>(i));
            return dados[i] * (1 - f) + dados[i + 1] * f;
        };
        for (int c = 0; c < Codigos; ++c) {
            float melhor = -1;
            // The slices take the ratio, width and shift that fitted the
            // first profile best, where every stroke shows.
            const bool ajustado = p > 0 && ajustes[static_cast<std::size_t>(c)][0] >= 0;
            const std::array<int, 3>& aj = ajustes[static_cast<std::size_t>(c)];
            for (int r = ajustado ? aj[0] : 0; r < (ajustado ? aj[0] + 1 : 3); ++r) {
                const Padrao& q = padroes[static_cast<std::size_t>(r * Codigos + c)];
                for (int ds = ajustado ? aj[1] : -2; ds <= (ajustado ? aj[1] : 2); ++ds) {
                    const double span = LarguraAjustada(l, ds);
                    for (int dx = ajustado ? aj[2] : -2; dx <= (ajustado ? aj[2] : 2); ++dx) {
                        const double x0 = InicioAjustado(l, ds, dx);
                        float tr = 0, br = 0;
                        for (std::size_t i = 0; i < 7; ++i) {
                            tr += valor(x0 + span * q.pos[i]);
                        }
                        for (std::size_t i = 7; i < 13; ++i) {
                            br += valor(x0 + span * q.pos[i]);
                        }
                        // Ink on the strokes, white between them.
                        const float nota = (br / 6 - tr / 7) * k;
                        if (nota > melhor) {
                            melhor = nota;
                            if (p == 0) {
                                ajustes[static_cast<std::size_t>(c)] = {r, ds, dx};
                            }
                        }
                    }
                }
            }
            notas[p][static_cast<std::size_t>(c)] = melhor;
        }
    }
    // Each code's notes over the profiles, the highest and lowest dropped.
    std::array<float, Codigos> total{};
    for (int c = 0; c < Codigos; ++c) {
        std::array<float, Perfis> v{};
        for (std::size_t p = 0; p < Perfis; ++p) {
            v[p] = notas[p][static_cast<std::size_t>(c)];
        }
        // The median profile weighs as much as the six slices together
        // (their highest and lowest dropped): it stands against cut strokes
        // and pen lines alike, the slices against what the median smears.
        std::sort(v.begin() + 1, v.end());
        total[static_cast<std::size_t>(c)] = 0.5f * v[0] + 0.5f * std::accumulate(v.begin() + 2, v.end() - 1, 0.0f) / (Fatias - 2);
    }
    int primeiro = 0, segundo = 1;
    if (total[1] > total[0]) {
        std::swap(primeiro, segundo);
    }
    for (int c = 2; c < Codigos; ++c) {
        if (total[static_cast<std::size_t>(c)] > total[static_cast<std::size_t>(primeiro)]) {
            segundo = primeiro, primeiro = c;
        } else if (total[static_cast<std::size_t>(c)] > total[static_cast<std::size_t>(segundo)]) {
            segundo = c;
        }
    }
    Leitura1 r;
    for (std::size_t c = 0; c < Codigos; ++c) {
        for (std::size_t i = 0; i < 3; ++i) {
            r.ajustes[c][i] = static_cast<std::int8_t>(ajustes[c][i]);
        }
    }
    for (std::size_t p = 1; p < Perfis; ++p) {
        const auto maior = std::max_element(notas[p].begin(), notas[p].end());
        r.notaFatias = std::max(r.notaFatias, *maior);
        if (*maior > 0) {
            r.fatias[p - 1] = padroes[static_cast<std::size_t>(maior - notas[p].begin())].caractere;
        }
    }
    const float best = total[static_cast<std::size_t>(primeiro)], second = total[static_cast<std::size_t>(segundo)];
    const char ch = padroes[static_cast<std::size_t>(primeiro)].caractere;
    if (ch == '\0') {
        r.nota = best;
        return r;
    }
    r.caractere = ch;
    r.nota = best;
    r.confianca = best > 0 ? std::clamp((best - second) / best / 0.25f, 0.0f, 1.0f) * std::clamp(best / 0.2f, 0.0f, 1.0f) : 0.0f;
    return r;
}

// The characters' places along a profile: runs of ink between the wide
// white gaps that part characters, chained at the character pitch.
std::vector<Lugar> Lugares(const std::vector<float>& mediana, double passo)
{
    const int n = static_cast<int>(mediana.size());
    // Darkness against the local white and ink, over three pitches; none
    // where the local contrast is far below the band's (a light pattern
    // beside the band, the paper's texture).
    const int janela = static_cast<int>(1.5 * passo);
    std::vector<float> escuro(static_cast<std::size_t>(n)), contraste(static_cast<std::size_t>(n));
    std::vector<float> brancos(static_cast<std::size_t>(n));
    for (int u = 0; u < n; ++u) {
        float branco = 0, tinta = 255;
        for (int i = std::max(0, u - janela); i <= std::min(n - 1, u + janela); ++i) {
            branco = std::max(branco, mediana[static_cast<std::size_t>(i)]);
            tinta = std::min(tinta, mediana[static_cast<std::size_t>(i)]);
        }
        brancos[static_cast<std::size_t>(u)] = branco;
        contraste[static_cast<std::size_t>(u)] = branco - tinta;
    }
    std::vector<float> ordem(contraste);
    const std::size_t q75 = ordem.size() * 3 / 4;
    std::nth_element(ordem.begin(), ordem.begin() + static_cast<std::ptrdiff_t>(q75), ordem.end());
    const float referencia = std::max(15.0f, ordem[q75]);
    for (int u = 0; u < n; ++u) {
        const float c = contraste[static_cast<std::size_t>(u)];
        escuro[static_cast<std::size_t>(u)] =
            c < 0.4f * referencia ? 0 : (brancos[static_cast<std::size_t>(u)] - mediana[static_cast<std::size_t>(u)]) / c;
    }
    // Mean darkness over a fifth of a pitch: never white inside a
    // character, white in the middle of the gap between two.
    const int caixa = std::max(1, static_cast<int>(0.1 * passo));
    std::vector<double> acum(static_cast<std::size_t>(n) + 1, 0);
    for (int u = 0; u < n; ++u) {
        acum[static_cast<std::size_t>(u) + 1] = acum[static_cast<std::size_t>(u)] + escuro[static_cast<std::size_t>(u)];
    }
    std::vector<std::pair<double, double>> corridas;
    int ini = -1;
    for (int u = 0; u <= n; ++u) {
        bool tem = false;
        if (u < n) {
            const int a = std::max(0, u - caixa), b = std::min(n, u + caixa + 1);
            tem = (acum[static_cast<std::size_t>(b)] - acum[static_cast<std::size_t>(a)]) / (b - a) > 0.18;
        }
        if (tem && ini < 0) {
            ini = u;
        } else if (!tem && ini >= 0) {
            corridas.emplace_back(ini, u);
            ini = -1;
        }
    }
    // A character whose strokes are cut short over several columns (a
    // symbol, a thin bitonal print) breaks into pieces a little apart; so
    // close and together no wider than a character, they are one.
    {
        std::size_t k = 0;
        for (std::size_t q = 1; q < corridas.size(); ++q) {
            if (corridas[q].first - corridas[k].second <= 0.1 * passo && corridas[q].second - corridas[k].first <= 0.9 * passo) {
                corridas[k].second = corridas[q].second;
            } else {
                corridas[++k] = corridas[q];
            }
        }
        corridas.resize(corridas.empty() ? 0 : k + 1);
    }
    // Each run: one character, or several run together (a smudge).
    struct Vaga {
        double centro;
        bool medida;
    };
    std::vector<Vaga> vagas;
    for (const auto& [a, b] : corridas) {
        const double largura = b - a;
        if (largura < 0.45 * passo) {
            continue;
        }
        const int k = std::max(1, static_cast<int>(std::lround((largura - 0.84 * passo) / passo)) + 1);
        for (int i = 0; i < k; ++i) {
            vagas.push_back({a + largura * (i + 0.5) / k, k == 1});
        }
    }
    // Chains of places a whole number of pitches apart; the longest wins.
    std::vector<Lugar> melhor;
    std::size_t i = 0;
    while (i < vagas.size()) {
        std::vector<double> centros{vagas[i].centro};
        std::vector<bool> medidas{vagas[i].medida}, deCorrida{true};
        std::size_t j = i + 1;
        const auto cabe = [&](std::size_t v) {
            const double d = (vagas[v].centro - centros.back()) / passo;
            const double k = std::round(d);
            return k >= 1 && k <= 8 && std::abs(d - k) <= 0.3 * k;
        };
        for (; j < vagas.size(); ++j) {
            // A place off the pitch (a pen line crossing the band, a mark
            // between two characters) is passed over when one of the next
            // two lies on it.
            if (!cabe(j)) {
                if (j + 1 < vagas.size() && cabe(j + 1)) {
                    j += 1;
                } else if (j + 2 < vagas.size() && cabe(j + 2)) {
                    j += 2;
                } else {
                    break;
                }
            }
            const double k = std::round((vagas[j].centro - centros.back()) / passo);
            for (int f = 1; f < static_cast<int>(k); ++f) {
                centros.push_back(centros.back() + (vagas[j].centro - centros.back()) / (k - f + 1));
                medidas.push_back(false);
                deCorrida.push_back(false);
            }
            centros.push_back(vagas[j].centro);
            medidas.push_back(vagas[j].medida);
            deCorrida.push_back(true);
        }
        if (centros.size() > melhor.size()) {
            melhor.clear();
            for (std::size_t q = 0; q < centros.size(); ++q) {
                Lugar l;
                l.primeiro = centros[q] - 0.3465 * passo;
                l.ultimo = centros[q] + 0.3465 * passo;
                l.medido = medidas[q];
                l.naCorrida = deCorrida[q];
                melhor.push_back(l);
            }
        }
        i = j;
    }
    // The pitch where each place lies, from its neighbours as first found:
    // in a photo taken askew the far end of the band is printed smaller.
    std::vector<double> passoLocal(melhor.size(), passo);
    for (std::size_t q = 0; q < melhor.size(); ++q) {
        const auto meio = [&](std::size_t k) { return (melhor[k].primeiro + melhor[k].ultimo) / 2; };
        const std::size_t a = q > 0 ? q - 1 : q, b = q + 1 < melhor.size() ? q + 1 : q;
        if (b > a) {
            passoLocal[q] = std::clamp((meio(b) - meio(a)) / static_cast<double>(b - a), 0.75 * passo, 1.25 * passo);
        }
    }
    // Measured characters: the ends from the half-dark crossings.
    for (std::size_t q = 0; q < melhor.size(); ++q) {
        Lugar& l = melhor[q];
        if (!l.medido) {
            continue;
        }
        const double pl = passoLocal[q];
        const double c = (l.primeiro + l.ultimo) / 2;
        const int a = std::max(0, static_cast<int>(c - 0.55 * pl));
        const int b = std::min(n - 1, static_cast<int>(c + 0.55 * pl));
        float pico = 0;
        for (int u = a; u <= b; ++u) {
            pico = std::max(pico, escuro[static_cast<std::size_t>(u)]);
        }
        const float meio = pico / 2;
        double esq = -1, dir = -1;
        for (int u = a; u < b; ++u) {
            const float e0 = escuro[static_cast<std::size_t>(u)], e1 = escuro[static_cast<std::size_t>(u) + 1];
            if (e0 < meio && e1 >= meio) {
                if (esq < 0) {
                    esq = u + static_cast<double>((meio - e0) / (e1 - e0));
                }
            }
            if (e0 >= meio && e1 < meio) {
                dir = u + static_cast<double>((e0 - meio) / (e0 - e1));
            }
        }
        const double meiaLargura = 0.0236 * pl;
        const double span = (dir - meiaLargura) - (esq + meiaLargura);
        if (esq >= 0 && dir > esq && span > 0.6 * pl && span < 0.8 * pl) {
            l.primeiro = esq + meiaLargura, l.ultimo = dir - meiaLargura;
        } else {
            l.medido = false; // placed from its neighbours below
        }
    }
    // A place whose middle is far from halfway between its measured
    // neighbours was measured on something else (a mark, a merged run).
    for (std::size_t q = 1; q + 1 < melhor.size(); ++q) {
        const Lugar& a = melhor[q - 1];
        const Lugar& b = melhor[q + 1];
        if (melhor[q].medido && a.medido && b.medido) {
            const double meio = (a.primeiro + a.ultimo + b.primeiro + b.ultimo) / 4;
            if (std::abs((melhor[q].primeiro + melhor[q].ultimo) / 2 - meio) > 0.08 * passo) {
                melhor[q].medido = false;
                melhor[q].naCorrida = false;
            }
        }
    }
    // A place within a run that lies far off a pitch from a neighbour was
    // placed by a run that is not the characters' (a blank run into a
    // symbol, a mark).  Where most characters were measured, the runs that
    // were not are the exception (a pen line running into the band), and
    // the measured places place them better.
    std::size_t medidos = 0;
    for (const Lugar& l : melhor) {
        medidos += l.medido ? 1 : 0;
    }
    const bool maioriaMedida = 2 * medidos >= melhor.size();
    const auto meio = [&](std::size_t k) { return (melhor[k].primeiro + melhor[k].ultimo) / 2; };
    const auto foraDoPasso = [&](std::size_t q, std::size_t v) {
        return v < melhor.size() && std::abs(std::abs(meio(v) - meio(q)) - passo) > 0.2 * passo;
    };
    for (std::size_t q = 0; q < melhor.size(); ++q) {
        if (melhor[q].naCorrida && !melhor[q].medido &&
            (maioriaMedida || (q > 0 && foraDoPasso(q, q - 1)) || foraDoPasso(q, q + 1))) {
            melhor[q].naCorrida = false;
        }
    }
    // Places not measured (within a smudge, or missing) follow the
    // measured places nearest on each side.
    for (std::size_t q = 0; q < melhor.size(); ++q) {
        if (melhor[q].medido) {
            continue;
        }
        std::ptrdiff_t a = static_cast<std::ptrdiff_t>(q) - 1, b = static_cast<std::ptrdiff_t>(q) + 1;
        while (a >= 0 && !melhor[static_cast<std::size_t>(a)].medido) {
            --a;
        }
        while (b < static_cast<std::ptrdiff_t>(melhor.size()) && !melhor[static_cast<std::size_t>(b)].medido) {
            ++b;
        }
        const auto centro = [&](std::ptrdiff_t k) {
            return (melhor[static_cast<std::size_t>(k)].primeiro + melhor[static_cast<std::size_t>(k)].ultimo) / 2;
        };
        // Past the last measured place the pitch is the one the measured
        // places near it keep, not the band's average (in a photo taken
        // askew the far end is printed smaller): the slope of a line through
        // the centres of the next few measured places, so that one centre
        // a little off (a bitonal edge, a stroke cut short) does not tilt it.
        const auto PassoJunto = [&](std::ptrdiff_t k, std::ptrdiff_t sentido) {
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            int usados = 0;
            for (std::ptrdiff_t j = k; j >= 0 && j < static_cast<std::ptrdiff_t>(melhor.size()) && usados < 5 &&
                                       std::abs(j - k) <= 8;
                 j += sentido) {
                if (melhor[static_cast<std::size_t>(j)].medido) {
                    const double x = static_cast<double>(j), y = centro(j);
                    sx += x, sy += y, sxx += x * x, sxy += x * y, ++usados;
                }
            }
            const double det = usados * sxx - sx * sx;
            if (usados < 2 || det <= 0) {
                return passo;
            }
            return std::clamp((usados * sxy - sx * sy) / det, 0.75 * passo, 1.25 * passo);
        };
        const std::ptrdiff_t qq = static_cast<std::ptrdiff_t>(q);
        double c = (melhor[q].primeiro + melhor[q].ultimo) / 2;
        if (a >= 0 && b < static_cast<std::ptrdiff_t>(melhor.size())) {
            c = centro(a) + (centro(b) - centro(a)) * static_cast<double>(qq - a) / static_cast<double>(b - a);
        } else if (melhor[q].naCorrida) {
            // Beyond the last measured place, within a run of characters
            // merged together (below about 130 dpi, most of the band): the
            // run's own width places it better than a pitch carried over
            // many places, whose small error grows with each.
        } else if (a >= 0) {
            c = centro(a) + PassoJunto(a, -1) * static_cast<double>(qq - a);
        } else if (b < static_cast<std::ptrdiff_t>(melhor.size())) {
            c = centro(b) - PassoJunto(b, 1) * static_cast<double>(b - qq);
        }
        const double meiaLargura = 0.3465 * passoLocal[q];
        melhor[q].primeiro = c - meiaLargura, melhor[q].ultimo = c + meiaLargura;
    }
    return melhor;
}

// The character pitch: the strongest repeat of the profile near the
// distance the band's height suggests (3.175 mm against 2.85 mm).  The
// profile is first smoothed over about a quarter of a character, so that
// characters and the gaps between them repeat, not single strokes: thin
// strokes (a bitonal scan) otherwise line up almost as well at a pitch a
// tenth off.
double Passo(const std::vector<float>& bruto, double altura)
{
    const int n = static_cast<int>(bruto.size());
    const int lmin = std::max(4, static_cast<int>(0.8 * altura)), lmax = static_cast<int>(1.5 * altura) + 1;
    if (lmax >= n / 2) {
        return 1.114 * altura;
    }
    std::vector<float> perfil(bruto.size());
    {
        // Ink counted up to half the band's strong ink: how much of a
        // character's strokes a picture made smaller by sampling keeps
        // swings from one character to the next, in a beat that otherwise
        // repeats better than the characters do.
        std::vector<float> tinta(bruto.size());
        for (std::size_t u = 0; u < bruto.size(); ++u) {
            tinta[u] = 255.0f - bruto[u];
        }
        std::vector<float> ordem = tinta;
        const std::size_t q = ordem.size() * 95 / 100;
        std::nth_element(ordem.begin(), ordem.begin() + static_cast<std::ptrdiff_t>(q), ordem.end());
        const float teto = std::max(1.0f, 0.5f * ordem[q]);
        std::vector<double> acum(bruto.size() + 1, 0.0);
        for (std::size_t u = 0; u < bruto.size(); ++u) {
            acum[u + 1] = acum[u] + std::min(tinta[u], teto);
        }
        const int raio = std::max(1, static_cast<int>(0.12 * altura));
        for (int u = 0; u < n; ++u) {
            const int a = std::max(0, u - raio), b = std::min(n, u + raio + 1);
            perfil[static_cast<std::size_t>(u)] =
                static_cast<float>((acum[static_cast<std::size_t>(b)] - acum[static_cast<std::size_t>(a)]) / (b - a));
        }
    }
    const double media = std::accumulate(perfil.begin(), perfil.end(), 0.0) / std::max(1, n);
    std::vector<double> ac(static_cast<std::size_t>(lmax) + 2, 0);
    for (int l = lmin - 1; l <= lmax + 1; ++l) {
        double s = 0;
        for (int u = 0; u + l < n; ++u) {
            s += (perfil[static_cast<std::size_t>(u)] - media) * (perfil[static_cast<std::size_t>(u + l)] - media);
        }
        ac[static_cast<std::size_t>(l)] = s / (n - l);
    }
    int best = lmin;
    for (int l = lmin; l <= lmax; ++l) {
        if (ac[static_cast<std::size_t>(l)] > ac[static_cast<std::size_t>(best)]) {
            best = l;
        }
    }
    const double y0 = ac[static_cast<std::size_t>(best) - 1], y1 = ac[static_cast<std::size_t>(best)], y2 = ac[static_cast<std::size_t>(best) + 1];
    const double den = y0 - 2 * y1 + y2;
    return best + (std::abs(den) > 1e-12 ? std::clamp(0.5 * (y0 - y2) / den, -0.5, 0.5) : 0.0);
}

// Darkness of every sample of the strip against the brightest sample of
// its row within `raio` samples either side (a sliding maximum, taken as
// the larger of two running maxima, one forward and one backward, over
// blocks as long as the window).
std::vector<float> EscuridaoPorLinha(const std::vector<float>& faixa, int nu, int raio)
{
    std::vector<float> saida(faixa.size());
    const int janela = 2 * raio + 1, n = nu + 2 * raio;
    // The row with `raio` samples of nothing (below any grey) either side.
    std::vector<float> linha(static_cast<std::size_t>(n)), frente(linha.size()), tras(linha.size());
    for (int j = 0; j < Linhas; ++j) {
        const float* origem = faixa.data() + static_cast<std::ptrdiff_t>(j) * nu;
        std::fill(linha.begin(), linha.end(), -1.0f);
        std::copy(origem, origem + nu, linha.begin() + raio);
        for (int ini = 0; ini < n; ini += janela) {
            const int fim = std::min(n, ini + janela);
            frente[static_cast<std::size_t>(ini)] = linha[static_cast<std::size_t>(ini)];
            for (int i = ini + 1; i < fim; ++i) {
                frente[static_cast<std::size_t>(i)] = std::max(frente[static_cast<std::size_t>(i) - 1], linha[static_cast<std::size_t>(i)]);
            }
            tras[static_cast<std::size_t>(fim) - 1] = linha[static_cast<std::size_t>(fim) - 1];
            for (int i = fim - 2; i >= ini; --i) {
                tras[static_cast<std::size_t>(i)] = std::max(tras[static_cast<std::size_t>(i) + 1], linha[static_cast<std::size_t>(i)]);
            }
        }
        // The window around sample i is [i, i + janela) of the padded row.
        float* destino = saida.data() + static_cast<std::ptrdiff_t>(j) * nu;
        for (int i = 0; i < nu; ++i) {
            const float branco = std::max(tras[static_cast<std::size_t>(i)], frente[static_cast<std::size_t>(i + janela - 1)]);
            destino[i] = branco - origem[i];
        }
    }
    return saida;
}

} // namespace

namespace {

// Whether the band read so far (texto) ends where its printed layout puts
// a blank: right after the second '<' or after '>', the engine's layout
// telling where.  With `duvida`, that symbol may also be one not made out.
bool LugarDeBranco(const std::string& texto, bool duvida)
{
    // How many characters come before each printed blank, and the symbol
    // the blank follows.
    static const std::vector<std::pair<std::size_t, char>> brancos = [] {
        const std::string banda = "<00000000<0000000000>000000000000:";
        const std::string impressa = TCMC7::PosicoesImpressas(banda);
        std::vector<std::pair<std::size_t, char>> r;
        for (std::size_t i = 0; i < impressa.size(); ++i) {
            if (impressa[i] == ' ') {
                const std::size_t antes = i - r.size();
                r.emplace_back(antes, banda[antes - 1]);
            }
        }
        return r;
    }();
    if (texto.empty() || texto[0] != '<') {
        return false;
    }
    for (const auto& [antes, simbolo] : brancos) {
        if (texto.size() == antes && (texto[antes - 1] == simbolo || (duvida && texto[antes - 1] == '?'))) {
            return true;
        }
    }
    return false;
}

} // namespace

double QualidadeDaLeitura(const std::string& texto, double somaConfiancas)
{
    if (texto.empty()) {
        return 0;
    }
    double q = somaConfiancas + (texto.front() == '<' ? 0.5 : 0) + (texto.back() == ':' ? 0.5 : 0);
    if (texto.find('?') == std::string::npos && TCMC7::LeBanda(texto).Valida && TCMC7::FormatoImpresso(texto)) {
        q += 1000;
    }
    return q;
}

// The band decoded within its top and bottom edges along the line; the
// character pitch found, in picture pixels, goes to `passoEmPixels`, and
// where asked, whether ink runs into the strip's start and end.
Decodificada DecodificaMoldura(ImageView img, const Candidato& candidato, const Moldura& m, double& passoEmPixels,
                               Extensao extensao, std::array<bool, 2>* tintaNasPontas = nullptr)
{
    Decodificada saida;
    const double altura = m.Altura((m.u0 + m.u1) / 2);
    // Small prints are sampled every half pixel along the band, so the
    // profiles keep the strokes' sub-pixel places.
    const double du = altura < 30 ? 0.5 : 1.0;
    const double margem = m.Margem();
    const double ua = m.u0 - margem;
    const int nu = static_cast<int>((m.u1 + margem - ua) / du);
    if (!(altura >= 3) || nu < 8) {
        return saida;
    }
    // The straightened strip, rows from near the strokes' top to near
    // their bottom.  Strokes need not stand square to the line (a photo
    // taken askew leans them), so the strip follows their slant: u shifts
    // by inclinacao(u) times the distance from the band's middle.
    double c0 = 0, c1 = 0; // inclinacao(u) = c0 + c1 u, in u per v
    std::vector<float> faixa(static_cast<std::size_t>(nu) * Linhas);
    const auto amostraFaixa = [&]() {
        for (int i = 0; i < nu; ++i) {
            const double u = ua + i * du;
            const double t = m.Topo(u), b = m.Base(u), meio = (t + b) / 2, inc = c0 + c1 * u;
            // Down the strip's column: a straight run across the band.
            const double v = t + (b - t) * (0.04 + 0.92 * 0.5 / Linhas), dv = (b - t) * 0.92 / Linhas;
            const Ponto p = m.Em(u + inc * (v - meio), v);
            AmostraCorrida(img, p.x, p.y, dv * (inc * m.dx + m.nx), dv * (inc * m.dy + m.ny), Linhas, faixa.data() + i, nu);
        }
    };
    amostraFaixa();
    {
        // The slant: how far the top third's profile is shifted against
        // the bottom third's, window by window along the band.
        std::vector<float> cima(static_cast<std::size_t>(nu), 0.0f), baixo(static_cast<std::size_t>(nu), 0.0f);
        for (int j = 0; j < Linhas / 3; ++j) {
            for (int i = 0; i < nu; ++i) {
                cima[static_cast<std::size_t>(i)] += faixa[static_cast<std::size_t>(j) * static_cast<std::size_t>(nu) + static_cast<std::size_t>(i)];
                baixo[static_cast<std::size_t>(i)] += faixa[static_cast<std::size_t>(Linhas - 1 - j) * static_cast<std::size_t>(nu) + static_cast<std::size_t>(i)];
            }
        }
        const double distancia = altura * 0.92 * (Linhas - Linhas / 3) / Linhas; // between the thirds' middles
        const int janela = static_cast<int>(4 * altura / du), maximo = static_cast<int>(0.45 * distancia / du) + 1;
        const int margemP = static_cast<int>(margem / du);
        std::vector<double> xs, ds, ws;
        for (int ini = margemP; ini + janela + 2 * maximo < nu - margemP + janela; ini += janela / 2) {
            std::vector<double> corr(static_cast<std::size_t>(2 * maximo + 1));
            double mc = 0, mb = 0;
            int n = 0;
            for (int i = ini; i < ini + janela && i < nu; ++i) {
                mc += cima[static_cast<std::size_t>(i)], mb += baixo[static_cast<std::size_t>(i)], ++n;
            }
            if (n < janela / 2) {
                break;
            }
            mc /= n, mb /= n;
            for (int d = -maximo; d <= maximo; ++d) {
                double soma = 0;
                for (int i = ini; i < ini + n; ++i) {
                    const int k = std::clamp(i + d, 0, nu - 1);
                    soma += (cima[static_cast<std::size_t>(i)] - mc) * (baixo[static_cast<std::size_t>(k)] - mb);
                }
                corr[static_cast<std::size_t>(d + maximo)] = soma;
            }
            const auto it = std::max_element(corr.begin(), corr.end());
            const int k = static_cast<int>(it - corr.begin());
            if (k == 0 || k == 2 * maximo || *it <= 0) {
                continue;
            }
            const double y0 = corr[static_cast<std::size_t>(k - 1)], y1 = *it, y2 = corr[static_cast<std::size_t>(k + 1)];
            const double den = y0 - 2 * y1 + y2;
            const double d = k - maximo + (den < 0 ? 0.5 * (y0 - y2) / den : 0.0);
            xs.push_back(ua + (ini + n / 2.0) * du), ds.push_back(d * du / distancia), ws.push_back(*it);
        }
        double a = 0, b = 0;
        if (xs.size() >= 2 && Ajusta(xs, ds, ws, a, b)) {
            // Sampling the bottom later along u than the top follows a
            // slant where the bottom lies further along.
            const double inc0 = a + b * m.u0, inc1 = a + b * m.u1;
            if (std::max(std::abs(inc0), std::abs(inc1)) > 0.02 && std::max(std::abs(inc0), std::abs(inc1)) < 0.6) {
                c0 = a, c1 = b;
                amostraFaixa();
            }
        }
    }
    std::array<std::vector<float>, Perfis> perfis;
    for (auto& p : perfis) {
        p.assign(static_cast<std::size_t>(nu), 0.0f);
    }
    // Each row's darkness against its own local white (the brightest of
    // the row within most of a pitch around): a line along the band (a pen
    // line, a rule) darkens its rows everywhere and so stands out nowhere.
    const std::vector<float> escuridao = EscuridaoPorLinha(faixa, nu, static_cast<int>(0.75 * altura / du));
    // The six slices: the mean grey of their rows.
    for (int f = 0; f < Fatias; ++f) {
        std::vector<float>& fatia = perfis[static_cast<std::size_t>(f) + 1];
        for (int j = f * Linhas / Fatias; j < (f + 1) * Linhas / Fatias; ++j) {
            const float* linha = faixa.data() + static_cast<std::ptrdiff_t>(j) * nu;
            for (std::size_t i = 0; i < static_cast<std::size_t>(nu); ++i) {
                fatia[i] += linha[i];
            }
        }
        for (float& v : fatia) {
            v /= Linhas / Fatias;
        }
    }
    // Where the column holds ink at all: the darkest quarter of its rows.
    // A printed character's strokes are cut to its outline, some inked only
    // near the top or the bottom, but every stroke carries ink somewhere and
    // the intervals between them none.  The quarter is kept in order, largest
    // first, by passing each row's darkness down it, every column at once.
    {
        std::array<std::vector<float>, Linhas / 4> maiores;
        for (auto& v : maiores) {
            v.assign(static_cast<std::size_t>(nu), -1.0f);
        }
        for (int j = 0; j < Linhas; ++j) {
            const float* linha = escuridao.data() + static_cast<std::ptrdiff_t>(j) * nu;
            for (std::size_t i = 0; i < static_cast<std::size_t>(nu); ++i) {
                float e = linha[i];
                for (auto& v : maiores) {
                    const float maior = std::max(v[i], e);
                    e = std::min(v[i], e);
                    v[i] = maior;
                }
            }
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(nu); ++i) {
            float soma = 0;
            for (const auto& v : maiores) {
                soma += v[i];
            }
            perfis[0][i] = 255.0f - soma / (Linhas / 4);
        }
    }
    const double passo = Passo(perfis[0], altura / du);
    passoEmPixels = passo * du;
    // The band's usual ink: the darkness most stroke samples reach.
    float tintaBanda = 1;
    {
        std::vector<float> amostras;
        const int a = static_cast<int>(margem / du), b = nu - a;
        for (int j = 0; j < Linhas; j += 2) {
            for (int i = std::max(0, a); i < b; i += 2) {
                amostras.push_back(escuridao[static_cast<std::size_t>(j) * static_cast<std::size_t>(nu) + static_cast<std::size_t>(i)]);
            }
        }
        if (!amostras.empty()) {
            const std::size_t q = amostras.size() * 19 / 20;
            std::nth_element(amostras.begin(), amostras.begin() + static_cast<std::ptrdiff_t>(q), amostras.end());
            tintaBanda = std::max(10.0f, amostras[q]);
        }
    }
    if (tintaNasPontas != nullptr) {
        // The strip reaches 1.2 heights beyond the frame's ends, where the
        // paper beside a band is clear: ink in its last third of a pitch
        // is the band going on past a frame found short (or a mark).
        const int n = std::max(1, static_cast<int>(passo / 3));
        for (int ponta = 0; ponta < 2; ++ponta) {
            float maior = 0;
            for (int k = 0; k < n && k < nu; ++k) {
                maior = std::max(maior, 255.0f - perfis[0][static_cast<std::size_t>(ponta == 0 ? k : nu - 1 - k)]);
            }
            (*tintaNasPontas)[static_cast<std::size_t>(ponta)] = maior >= 0.5f * tintaBanda;
        }
    }
    // The paper: the white most rows see around them (each sample's local
    // white is its darkness added back to its grey), taken the first time
    // a character needs it (few do).
    float papel = -1;
    const auto Papel = [&]() {
        if (papel < 0) {
            std::vector<float> brancos;
            for (int j = 0; j < Linhas; j += 2) {
                for (int i = 0; i < nu; i += 2) {
                    const std::size_t q = static_cast<std::size_t>(j) * static_cast<std::size_t>(nu) + static_cast<std::size_t>(i);
                    brancos.push_back(escuridao[q] + faixa[q]);
                }
            }
            std::nth_element(brancos.begin(), brancos.begin() + static_cast<std::ptrdiff_t>(brancos.size() / 2), brancos.end());
            papel = brancos[brancos.size() / 2];
        }
        return papel;
    };
    // Whether a line runs along the band through a character (a pen line,
    // a rule), and its strokes read as the same character in a slice above
    // the line and in one below it.  The line's rows are dark all around,
    // their local white far below the paper's; it spoils the character's
    // outline, not its strokes above and below it.
    const auto lidaEmVoltaDaLinha = [&](const Lugar& l, int sentido, const Leitura1& r) {
        double u = (l.primeiro + l.ultimo) / 2;
        u = std::clamp(sentido == 0 ? u : nu - 1 - u, 0.0, nu - 1.0);
        const std::size_t i = static_cast<std::size_t>(u);
        int primeira = Fatias, ultima = -1; // the slices the line crosses, top first
        const float linha = Papel() - 0.5f * tintaBanda;
        for (int j = 0; j < Linhas; ++j) {
            const std::size_t q = static_cast<std::size_t>(j) * static_cast<std::size_t>(nu) + i;
            if (escuridao[q] + faixa[q] < linha) {
                const int f = (sentido == 0 ? j : Linhas - 1 - j) / (Linhas / Fatias);
                primeira = std::min(primeira, f), ultima = std::max(ultima, f);
            }
        }
        if (ultima < 0) {
            return false;
        }
        bool acima = false, abaixo = false;
        for (int f = 0; f < Fatias; ++f) {
            const bool mesma = r.fatias[static_cast<std::size_t>(f)] == r.caractere;
            acima = acima || (f < primeira && mesma);
            abaixo = abaixo || (f > ultima && mesma);
        }
        return acima && abaixo;
    };
    // A character's outline grid: its darkness on a coarse grid from a
    // little before its first stroke to a little after its last, top to
    // bottom, in the reading way (turned half round for sentido 1).
    const auto grade = [&](const Lugar& l, int sentido) {
        GradeContorno g{};
        const double span = l.ultimo - l.primeiro;
        const double x0 = l.primeiro - 0.1 * span, largura = 1.2 * span / ColunasContorno;
        for (int c = 0; c < ColunasContorno; ++c) {
            for (int r = 0; r < AlturasGrade; ++r) {
                float soma = 0;
                for (int k = 0; k < 4; ++k) {
                    const double u = x0 + largura * (c + (k + 0.5) / 4);
                    double i = sentido == 0 ? u : nu - 1 - u;
                    i = std::clamp(i, 0.0, nu - 1.0);
                    const int i0 = std::min(static_cast<int>(i), nu - 2 < 0 ? 0 : nu - 2);
                    const int i1 = std::min(i0 + 1, nu - 1);
                    const float f = static_cast<float>(i - i0);
                    for (int dj = 0; dj < Linhas / AlturasGrade; ++dj) {
                        int j = r * (Linhas / AlturasGrade) + dj;
                        if (sentido == 1) {
                            j = Linhas - 1 - j;
                        }
                        const float* linha = escuridao.data() + static_cast<std::ptrdiff_t>(j) * nu;
                        soma += linha[i0] * (1 - f) + linha[i1] * f;
                    }
                }
                g[static_cast<std::size_t>(c * AlturasGrade + r)] =
                    std::min(1.5f, soma / (4 * (Linhas / AlturasGrade)) / tintaBanda);
            }
        }
        return g;
    };
    static const std::vector<Padrao> padroes = Padroes();
    // The outline the strokes themselves show: at each stroke of a code,
    // where the fit of that code puts it, which rows carry ink, against the
    // rows the character's printed outline inks.  Rows where the code's
    // intervals are dark too are a line across the character (a pen line),
    // and are left out with a row either side; so are rows at the ends of
    // an outline's inked runs (cuts vary a little from print to print), and
    // samples neither clearly inked nor clearly white.  A code that would
    // leave out a third of the rows is not measured.
    struct TracosEContorno {
        int linhasRiscadas = 0;  // rows crossed by a line, for the strokes' character
        float erro = 1;          // the share of rows that disagree with the strokes' character
        char melhor = '?';       // the character whose outline fits best
        float erroMelhor = 1, erroSegundo = 1; // its share, and the next best character's
    };
    const auto tracosEContorno = [&](const Lugar& l, int sentido, const Leitura1& r) {
        TracosEContorno t;
        const double span0 = l.ultimo - l.primeiro, curto = span0 / 7.2;
        const auto coluna = [&](double u) {
            const double i = sentido == 0 ? u : nu - 1 - u;
            return static_cast<int>(std::lround(std::clamp(i, 0.0, nu - 1.0)));
        };
        const auto amostra = [&](const std::vector<float>& v, int j, int i) {
            const int linha = sentido == 0 ? j : Linhas - 1 - j;
            return v[static_cast<std::size_t>(linha) * static_cast<std::size_t>(nu) + static_cast<std::size_t>(i)];
        };
        // The paper beside the character: the brightest local white of its rows.
        float branco = 0;
        for (int j = 0; j < Linhas; ++j) {
            for (const double f : {0.0, 0.5, 1.0}) {
                const int i = coluna(l.primeiro + f * span0);
                branco = std::max(branco, amostra(escuridao, j, i) + amostra(faixa, j, i));
            }
        }
        const int meia = std::max(1, static_cast<int>(0.15 * curto));
        for (std::size_t codigo = 0; codigo < traco::Tabela.size(); ++codigo) {
            const std::array<std::int8_t, 3>& aj = r.ajustes[codigo];
            if (aj[0] < 0) {
                continue;
            }
            const Padrao& q = padroes[static_cast<std::size_t>(aj[0]) * Codigos + codigo];
            const double span = LarguraAjustada(l, aj[1]), x0 = InicioAjustado(l, aj[1], aj[2]);
            std::array<bool, Linhas> riscada{}, fora{};
            int riscadas = 0, foraDe = 0;
            for (int j = 0; j < Linhas; ++j) {
                int escuros = 0;
                for (std::size_t k = traco::Tracos; k < q.pos.size(); ++k) {
                    escuros += branco - amostra(faixa, j, coluna(x0 + span * q.pos[k])) >= 0.55f * tintaBanda ? 1 : 0;
                }
                riscada[static_cast<std::size_t>(j)] = escuros >= 4;
                riscadas += escuros >= 4 ? 1 : 0;
            }
            for (int j = 0; j < Linhas; ++j) {
                for (int d = std::max(0, j - 1); d <= std::min(Linhas - 1, j + 1); ++d) {
                    fora[static_cast<std::size_t>(j)] = fora[static_cast<std::size_t>(j)] || riscada[static_cast<std::size_t>(d)];
                }
                foraDe += fora[static_cast<std::size_t>(j)] ? 1 : 0;
            }
            const char c = traco::Tabela[codigo].Caractere;
            if (c == r.caractere) {
                t.linhasRiscadas = riscadas;
            }
            if (3 * foraDe >= Linhas) {
                continue;
            }
            const traco::Contorno contorno = traco::ContornoDe(c);
            const auto tintaEm = [&](std::size_t i, int h) { return h >= 0 && h < traco::AlturasContorno && (contorno[i] >> h & 1u) != 0; };
            int contadas = 0, erradas = 0;
            for (std::size_t i = 0; i < traco::Tracos; ++i) {
                const double x = x0 + span * q.pos[i];
                const int a = std::min(coluna(x - meia), coluna(x + meia)), b = std::max(coluna(x - meia), coluna(x + meia));
                for (int j = 0; j < Linhas; ++j) {
                    const int h = static_cast<int>(traco::AlturasContorno * (0.04 + 0.92 * (j + 0.5) / Linhas));
                    const bool tinta = tintaEm(i, h);
                    if (fora[static_cast<std::size_t>(j)] || tintaEm(i, h - 1) != tinta || tintaEm(i, h + 1) != tinta) {
                        continue;
                    }
                    float e = 0;
                    for (int k = a; k <= b; ++k) {
                        e = std::max(e, amostra(escuridao, j, k));
                    }
                    if (e >= 0.5f * tintaBanda || e <= 0.2f * tintaBanda) {
                        ++contadas;
                        erradas += (e >= 0.5f * tintaBanda) != tinta ? 1 : 0;
                    }
                }
            }
            const float erro = contadas >= 20 ? static_cast<float>(erradas) / static_cast<float>(contadas) : 1.0f;
            if (c == r.caractere) {
                t.erro = erro;
            }
            if (erro < t.erroMelhor) {
                t.erroSegundo = t.erroMelhor, t.erroMelhor = erro, t.melhor = c;
            } else {
                t.erroSegundo = std::min(t.erroSegundo, erro);
            }
        }
        return t;
    };

    // One reading way: along the line (0) or turned half round (1).
    const auto le = [&](int sentido) {
        Decodificada d;
        std::array<std::vector<float>, Perfis> p = perfis;
        if (sentido == 1) {
            for (auto& v : p) {
                std::reverse(v.begin(), v.end());
            }
            // Top slice becomes bottom slice.
            std::reverse(p.begin() + 1, p.end());
        }
        const std::vector<Lugar> lugares = Lugares(p[0], passo);
        // Each place gives one character at most: where only a whole band
        // is wanted, fewer places than its 30 digits and four symbols
        // cannot give one.
        if (lugares.size() < (extensao == Extensao::BandaInteira ? TCMC7::BandDigits + 4 : 4)) {
            return d;
        }
        // Below about 130 dpi the strokes are not resolved and only the
        // outlines are read; places with next to no ink are not decoded.
        const float resolucao = static_cast<float>(std::clamp((passo * du - 16) / 8, 0.0, 1.0));
        std::vector<float> tinta(lugares.size(), 0.0f);
        for (std::size_t k = 0; k < lugares.size(); ++k) {
            const int a = std::max(0, static_cast<int>(lugares[k].primeiro));
            const int b = std::min(static_cast<int>(p[0].size()) - 1, static_cast<int>(lugares[k].ultimo));
            // How much the ink varies across the place: strokes and
            // intervals alternate, while a pen line or a pattern darkens
            // evenly.
            double soma = 0, soma2 = 0;
            for (int u = a; u <= b; ++u) {
                const double v = p[0][static_cast<std::size_t>(u)];
                soma += v, soma2 += v * v;
            }
            const double n = std::max(1, b - a + 1);
            tinta[k] = b > a ? static_cast<float>(std::sqrt(std::max(0.0, soma2 / n - (soma / n) * (soma / n)))) : 0.0f;
        }
        std::vector<float> ordemTodas(tinta);
        std::nth_element(ordemTodas.begin(), ordemTodas.begin() + static_cast<std::ptrdiff_t>(ordemTodas.size() / 2), ordemTodas.end());
        const float tintaMediana = ordemTodas[ordemTodas.size() / 2];
        std::vector<Leitura1> lidas;
        for (std::size_t k = 0; k < lugares.size(); ++k) {
            lidas.push_back(resolucao > 0 && tinta[k] >= 0.2f * tintaMediana ? DecodificaCaractere(p, lugares[k], passo, padroes)
                                                                            : Leitura1{});
        }
        // A character whose strokes stand out far less than the band's
        // usual (a smudge, a stain) is not trusted, however well it fits.
        std::vector<float> notas;
        for (const Leitura1& r : lidas) {
            notas.push_back(r.nota);
        }
        std::nth_element(notas.begin(), notas.begin() + static_cast<std::ptrdiff_t>(notas.size() / 2), notas.end());
        const float tipica = notas[notas.size() / 2];
        // Places at either end that fit no stroke pattern, and whose
        // outline is no character either, are not the band's.
        std::vector<LeituraContorno> contornos(lugares.size());
        if (ModeloContornoTreinado()) {
            for (std::size_t k = 0; k < lugares.size(); ++k) {
                contornos[k] = LeContorno(grade(lugares[k], sentido));
            }
        }
        const auto fora = [&](std::size_t k) {
            return (resolucao == 0 || lidas[k].nota < 0.5f * tipica) &&
                   !(contornos[k].caractere != '?' && contornos[k].probabilidade >= 0.9f);
        };
        std::size_t ini = 0, fim = lidas.size();
        while (ini < fim && fora(ini)) {
            ++ini;
        }
        while (fim > ini && fora(fim - 1)) {
            --fim;
        }
        if (fim - ini < 4) {
            return d;
        }
        // Blank positions: places with next to no ink.  A cheque prints one
        // after the second '<' and one after '>'; such a place beside a
        // symbol is no character.  A blank between digits is a character
        // missing, and stays uncertain.
        std::vector<float> ordemTinta(tinta.begin() + static_cast<std::ptrdiff_t>(ini), tinta.begin() + static_cast<std::ptrdiff_t>(fim));
        std::nth_element(ordemTinta.begin(), ordemTinta.begin() + static_cast<std::ptrdiff_t>(ordemTinta.size() / 2), ordemTinta.end());
        const float tintaTipica = ordemTinta[ordemTinta.size() / 2];
        // Strokes resolved (about 175 dpi and up) that lean to a digit
        // without taking it, yet clearly: read so in nearly every slice,
        // and fitting as well as the band's usual.  Or, half resolved
        // (about 150 dpi and up), read so with full confidence in every
        // slice and fitting at least as well as the band's usual.  The
        // outline does not read another digit over them (a symbol it may,
        // as the band's layout then checks where it stands).
        const auto leOutroDigito = [&](const Leitura1& r, float confiancaTracos, char contorno) {
            if (!traco::EhDigito(r.caractere) || !traco::EhDigito(contorno) || r.caractere == contorno) {
                return false;
            }
            const auto fatias = std::count(r.fatias.begin(), r.fatias.end(), r.caractere);
            return (resolucao >= 0.75f && fatias >= 5 && r.nota >= 0.9f * tipica) ||
                   (resolucao >= 0.4f && fatias == Fatias && confiancaTracos >= 0.99f && r.nota >= tipica);
        };
        // A place with next to no ink, and one whose outline is surely no
        // character.
        const auto semTinta = [&](std::size_t v) { return tinta[v] < 0.25f * tintaTipica; };
        const auto contornoVazio = [&](std::size_t v) { return contornos[v].caractere == '?' && contornos[v].probabilidade >= 0.95f; };
        // A place a quarter of a pitch or more off the pitch from its
        // nearest characters either side, blanks passed over (runs of
        // merged characters shared out badly): its outline grid holds parts
        // of two characters, and may look like a third.
        const auto foraDoPasso = [&](std::size_t q) {
            const auto meio = [&](std::size_t v) { return (lugares[v].primeiro + lugares[v].ultimo) / 2; };
            const auto vazio = [&](std::size_t v) { return semTinta(v) || contornoVazio(v); };
            const auto longe = [&](std::size_t v) {
                const double distancia = std::abs(meio(v) - meio(q));
                return std::abs(distancia - std::max(1.0, std::round(distancia / passo)) * passo) > 0.25 * passo;
            };
            std::size_t antes = q, depois = q + 1;
            while (antes > 0 && vazio(antes - 1)) {
                --antes;
            }
            while (depois < lugares.size() && vazio(depois)) {
                ++depois;
            }
            return (antes > 0 && longe(antes - 1)) || (depois < lugares.size() && longe(depois));
        };
        std::vector<Leitura1> finais(lidas.begin() + static_cast<std::ptrdiff_t>(ini), lidas.begin() + static_cast<std::ptrdiff_t>(fim));
        // A line whose strokes read most of its characters is a band; one
        // that reads few (handwriting, printed text, a band read the wrong
        // way round) is not worth a third look at each character.
        const bool pareceBanda = 2 * static_cast<std::size_t>(std::count_if(finais.begin(), finais.end(), [](const Leitura1& r) {
                               return r.confianca >= ConfiancaMinima;
                           })) >= finais.size();
        std::vector<bool> branco(finais.size());
        for (std::size_t k = 0; k < finais.size(); ++k) {
            Leitura1& r = finais[k];
            const float nitidez = tipica > 0 ? std::clamp((r.nota / tipica - 0.4f) / 0.3f, 0.0f, 1.0f) : 0.0f;
            r.confianca *= nitidez;
            // Below about 190 dpi a stroke is barely a pixel wide and the
            // places of the strokes are less sure; below about 130 none is
            // resolved.
            r.confianca *= resolucao;
            // Or a place whose strokes read nothing and whose outline is
            // surely no character: below about 130 dpi merged strokes vary
            // little too, and a blank's JPEG noise can vary as much.
            branco[k] = semTinta(ini + k) || (ModeloContornoTreinado() && r.confianca < ConfiancaMinima && contornoVazio(ini + k));
            if (branco[k] || !ModeloContornoTreinado()) {
                continue;
            }
            // The outline reading.  Where the strokes are read, it must not
            // say another character; where they are not (merged below about
            // 130 dpi, a code no cheque prints, a loose fit), it reads alone, and only
            // when it is sure.  A place whose strokes stand out far less
            // than the band's usual in every slice of its rows (a smudge
            // over the whole character) is never read by its outline as a
            // digit where the strokes are resolved; one whose strokes stand
            // out above or below a pen line may be, and a symbol may be (a
            // pen line through the opening '<'), as the band's layout then
            // checks where it stands.
            const float nitidezFatias =
                tipica > 0 ? std::clamp((r.notaFatias / tipica - 0.4f) / 0.3f, 0.0f, 1.0f) : 0.0f;
            const LeituraContorno& o = contornos[ini + k];
            const auto riscadaMasLegivel = [&]() {
                // Only where the outline grid would doubt the strokes.
                const bool duvida = (o.caractere != r.caractere && o.probabilidade >= 0.5f) || ProbabilidadeDe(o, r.caractere) < 0.25f;
                if (!duvida || r.confianca < ConfiancaMinima || r.nota < 0.7f * tipica ||
                    (o.caractere != r.caractere && o.caractere != '?' && o.probabilidade >= 0.95f)) {
                    return false;
                }
                // The line dims some of the strokes' rows: a fit below the
                // band's usual will do where their outline fits exactly.
                const TracosEContorno t = tracosEContorno(lugares[ini + k], sentido, r);
                return t.linhasRiscadas > 0 && t.melhor == r.caractere && t.erro <= (r.nota >= 0.8f * tipica ? 0.05f : 0.01f) &&
                       t.erro < t.erroSegundo;
            };
            if ((r.confianca >= 0.75f && r.nota >= 0.9f * tipica && o.probabilidade < 0.95f && k > 0 &&
                 k + 1 < finais.size() && lidaEmVoltaDaLinha(lugares[ini + k], sentido, r)) ||
                riscadaMasLegivel()) {
                // A line through the character, its strokes read as it
                // above and below the line and fitting as well as the
                // band's usual, and the outline the line spoils not sure:
                // the strokes read alone.  Not at the band's two ends,
                // where such a line enters or leaves it and the place is
                // least sure.  Or, at the ends too, strokes that take their
                // character where a line crosses it and the outline they
                // themselves show, the line's rows left out, fits it better
                // than any other.
            } else if (r.confianca >= ConfiancaMinima) {
                if (o.caractere != r.caractere && o.probabilidade >= 0.5f) {
                    r.caractere = '?', r.confianca = 0;
                } else {
                    r.confianca *= std::clamp(ProbabilidadeDe(o, r.caractere) * 4.0f, 0.0f, 1.0f);
                }
            } else if (o.caractere != '?' && !leOutroDigito(r, lidas[ini + k].confianca, o.caractere) && !foraDoPasso(ini + k) &&
                       (resolucao < 1.0f || nitidez >= 0.6f || nitidezFatias >= 0.6f || traco::EhSimbolo(o.caractere))) {
                // Where the strokes lean to the same character without
                // taking it, the two ways' confidences add up; where they
                // lean to another, theirs counts against it.
                float c = std::clamp((o.probabilidade - 0.96f) * 25.0f, 0.0f, 1.0f);
                if (o.caractere == r.caractere) {
                    c = std::min(1.0f, c + r.confianca);
                } else if (r.caractere != '?') {
                    c -= r.confianca;
                }
                if (c > r.confianca) {
                    r.caractere = o.caractere, r.confianca = c;
                }
            }
            if (r.confianca < ConfiancaMinima && resolucao >= 0.75f && pareceBanda && !(o.caractere == '?' && o.probabilidade >= 0.6f)) {
                // Still not read, on a band (the strokes' profiles spoilt,
                // the outline unsure): the outline the strokes themselves
                // show, rows crossed by a line left out, reads the character
                // where one outline fits and every other clearly does not,
                // the outline grid does not read another (nor is sure of
                // none), and the strokes do not read another whose own
                // outline fits.
                const Leitura1& tracos = lidas[ini + k];
                const TracosEContorno t = tracosEContorno(lugares[ini + k], sentido, tracos);
                const float folga = t.erroSegundo - t.erroMelhor;
                const bool pelaGrade = o.caractere == t.melhor ? o.probabilidade >= 0.5f : folga >= 0.25f && o.probabilidade < 0.6f;
                const bool contra = tracos.caractere != t.melhor && tracos.confianca >= ConfiancaMinima && t.erro < 0.2f;
                if (t.melhor != '?' && t.erroMelhor <= 0.03f && folga >= 0.12f && pelaGrade && !contra) {
                    r.caractere = t.melhor, r.confianca = std::min(0.9f, 0.5f + 0.5f * std::min(1.0f, folga / 0.3f));
                }
            }
        }
        // The band opens with '<' and closes with ':': places beyond them
        // that hold no confident character (a pen line running on, a mark)
        // are not the band's.
        if (!Coleta.Ativo) {
            const auto certo = [&](std::size_t k) { return !branco[k] && finais[k].confianca >= ConfiancaMinima; };
            std::size_t a = 0, b = finais.size();
            while (a < b && !certo(a)) {
                ++a;
            }
            while (b > a && !certo(b - 1)) {
                --b;
            }
            const std::size_t corteIni = a < b && finais[a].caractere == '<' ? a : 0;
            const std::size_t corteFim = b > a && finais[b - 1].caractere == ':' ? finais.size() - b : 0;
            if (corteIni > 0 || corteFim > 0) {
                finais.erase(finais.end() - static_cast<std::ptrdiff_t>(corteFim), finais.end());
                finais.erase(finais.begin(), finais.begin() + static_cast<std::ptrdiff_t>(corteIni));
                branco.erase(branco.end() - static_cast<std::ptrdiff_t>(corteFim), branco.end());
                branco.erase(branco.begin(), branco.begin() + static_cast<std::ptrdiff_t>(corteIni));
                ini += corteIni, fim -= corteFim;
            }
        }
        const auto simbolo = [&](std::size_t k) {
            return !branco[k] && finais[k].confianca >= ConfiancaMinima && traco::EhSimbolo(finais[k].caractere);
        };
        d.Encontrada = true;
        double soma = 0;
        std::vector<std::size_t> origem; // the place of each character read
        for (std::size_t k = 0; k < finais.size(); ++k) {
            if (Coleta.Ativo) {
                if (k + 1 < finais.size()) {
                    Lugar l = lugares[ini + k];
                    const double meio = (lugares[ini + k].ultimo + lugares[ini + k + 1].primeiro) / 2, span = l.ultimo - l.primeiro;
                    l.primeiro = meio - span / 2, l.ultimo = meio + span / 2;
                    d.GradesVazias.push_back(grade(l, sentido));
                }
                if (branco[k]) {
                    d.GradesVazias.push_back(grade(lugares[ini + k], sentido));
                    continue;
                }
            }
            if (!branco[k] && !Coleta.Ativo && finais[k].confianca < ConfiancaMinima && ModeloContornoTreinado() &&
                contornos[ini + k].caractere == '?' && LugarDeBranco(d.Texto, false)) {
                // Where the band's layout puts a blank, right after the
                // symbol: a place whose outline is most likely no character
                // is that blank (its paper lit unevenly, a pattern behind).
                continue;
            }
            if (branco[k]) {
                std::size_t a = k, b = k;
                while (a > 0 && branco[a]) {
                    --a;
                }
                while (b + 1 < finais.size() && branco[b]) {
                    ++b;
                }
                // Also where the band's layout puts a blank, after a
                // symbol that was read or not made out.
                if ((!branco[a] && simbolo(a)) || (!branco[b] && simbolo(b)) || LugarDeBranco(d.Texto, true)) {
                    continue;
                }
                finais[k].confianca = 0;
            }
            const Leitura1& r = finais[k];
            if (Coleta.Ativo) {
                d.Grades.push_back(grade(lugares[ini + k], sentido));
                for (const auto& [desloca, alarga] : {std::pair{-0.05, 1.0}, {0.05, 1.0}, {0.0, 0.95}, {0.0, 1.05}}) {
                    Lugar l = lugares[ini + k];
                    const double span = l.ultimo - l.primeiro, meio = (l.primeiro + l.ultimo) / 2 + desloca * span;
                    l.primeiro = meio - span * alarga / 2, l.ultimo = meio + span * alarga / 2;
                    d.Grades.push_back(grade(l, sentido));
                }
            }
            d.Texto += r.confianca >= ConfiancaMinima ? r.caractere : '?';
            d.Confiancas.push_back(r.confianca);
            soma += r.confianca;
            origem.push_back(ini + k);
        }
        if (d.Texto.empty()) {
            return Decodificada{};
        }
        // The band's own frame ('<' first, ':' last) and its check digits
        // tell the reading way when the confidences alone do not.
        d.Qualidade = QualidadeDaLeitura(d.Texto, soma);
        std::size_t primeiro = origem.front(), ultimo = origem.back();
        if (d.Qualidade < 1000 && !Coleta.Ativo) {
            // A whole band from its '<' to its ':', with something read
            // beyond either (a mark, the edge of the paper): nothing
            // outside the band's frame is the band's.
            for (std::size_t a = 0; a < d.Texto.size() && d.Qualidade < 1000; ++a) {
                for (std::size_t b = a + 1; d.Texto[a] == '<' && b < d.Texto.size(); ++b) {
                    if (d.Texto[b] != ':' || (a == 0 && b + 1 == d.Texto.size())) {
                        continue;
                    }
                    const std::string banda = d.Texto.substr(a, b - a + 1);
                    const double somaBanda = std::accumulate(d.Confiancas.begin() + static_cast<std::ptrdiff_t>(a),
                                                             d.Confiancas.begin() + static_cast<std::ptrdiff_t>(b) + 1, 0.0);
                    const double qualidade = QualidadeDaLeitura(banda, somaBanda);
                    if (qualidade >= 1000) {
                        d.Texto = banda;
                        d.Confiancas.assign(d.Confiancas.begin() + static_cast<std::ptrdiff_t>(a), d.Confiancas.begin() + static_cast<std::ptrdiff_t>(b) + 1);
                        d.Qualidade = qualidade;
                        primeiro = origem[a], ultimo = origem[b];
                        break;
                    }
                }
            }
        }
        // Corners, in reading order, back in the picture.
        const double w = 0.0236 * passo;
        double s0 = lugares[primeiro].primeiro - w, s1 = lugares[ultimo].ultimo + w;
        if (sentido == 1) {
            const double a = nu - 1 - s1, b = nu - 1 - s0;
            s0 = a, s1 = b;
        }
        const double u0 = ua + s0 * du, u1 = ua + s1 * du;
        const auto canto = [&](double u, bool topo) {
            const double t = m.Topo(u), b = m.Base(u), v = topo ? t : b;
            return m.Em(u + (c0 + c1 * u) * (v - (t + b) / 2), v);
        };
        const Ponto tl = canto(u0, true), tr = canto(u1, true), br = canto(u1, false), bl = canto(u0, false);
        d.Cantos = sentido == 0 ? std::array<Ponto, 4>{tl, tr, br, bl} : std::array<Ponto, 4>{br, bl, tl, tr};
        return d;
    };
    // Along the line first; turned half round only when that is not a
    // whole band.
    if (Coleta.Ativo) {
        return le(candidato.dx >= 0 ? 0 : 1);
    }
    saida = le(0);
    if (saida.Qualidade < 1000) {
        Decodificada outra = le(1);
        if (outra.Qualidade > saida.Qualidade) {
            saida = std::move(outra);
        }
    }
    return saida;
}

// The band's frames along a candidate line: the one the first look reads,
// and for a second look the straightened frame where the first way drifts
// across the band by more than its height, each with its pieces.
struct Enquadramento {
    bool achado = false;
    Moldura m{};
    Pecas pecas;
    bool endireitada = false;
    Moldura outra{};
    Pecas pecasOutra;
};

namespace {

Enquadramento Enquadra(ImageView img, const Candidato& candidato)
{
    Enquadramento e;
    if (!Refina(img, candidato, e.m, 0, e.pecas)) {
        return e;
    }
    e.achado = true;
    // A candidate found on part of the band (a short piece, its way a
    // little off) loses the band's far ends outside its strip: look again
    // along the line the band's own top and bottom give, while that finds
    // more of it, or straightens a way clearly off.
    for (int volta = 0; volta < 2; ++volta) {
        const Moldura& m = e.m;
        const double meio = (m.u0 + m.u1) / 2, inclina = (m.a1 + m.b1) / 2;
        // Only where the band nears the strip's edge at an end of the run:
        // elsewhere the run ended with the band.
        if (std::abs(inclina) <= 0.004 || m.Borda() < 0.6 * m.meia) {
            break;
        }
        const Ponto centro = m.Em(meio, (m.Topo(meio) + m.Base(meio)) / 2);
        const double dx = m.dx + inclina * m.nx, dy = m.dy + inclina * m.ny, n = std::hypot(dx, dy);
        Candidato c = candidato;
        c.cx = centro.x, c.cy = centro.y, c.dx = dx / n, c.dy = dy / n;
        Moldura outra{};
        Pecas pecasOutra;
        const double antes = m.u1 - m.u0;
        if (!Refina(img, c, outra, 2.5 * antes, pecasOutra)) {
            break;
        }
        const double depois = outra.u1 - outra.u0;
        if (!(depois > (std::abs(inclina) > 0.03 ? 0.95 : 1.1) * antes)) {
            // Kept for a second look: where the way drifts across the band
            // by more than its height, the straightened frame, though it
            // finds no more of the band.  A pen line along the band bends
            // the piece the candidate came from.
            const double altura = (m.Altura(m.u0) + m.Altura(m.u1)) / 2;
            if (depois > 0.95 * antes && std::abs(inclina) * antes > altura) {
                e.endireitada = true, e.outra = outra, e.pecasOutra = std::move(pecasOutra);
            }
            break;
        }
        e.m = outra, e.pecas = std::move(pecasOutra);
    }
    return e;
}

} // namespace

Decodificada DecodificaLinha(ImageView img, const Candidato& candidato, Molduras molduras, Extensao extensao,
                             std::shared_ptr<const Enquadramento>* guardado)
{
    const bool outras = molduras == Molduras::Outras, inteira = extensao == Extensao::BandaInteira;
    std::shared_ptr<const Enquadramento> e = guardado != nullptr ? *guardado : nullptr;
    if (e == nullptr) {
        e = std::make_shared<const Enquadramento>(Enquadra(img, candidato));
        if (guardado != nullptr) {
            *guardado = e;
        }
    }
    if (!e->achado) {
        return {};
    }
    Moldura m = e->m;
    // Looked at again: the straightened frame, and its edges fitted by
    // consensus.
    std::vector<Moldura> tentadas;
    if (outras && e->endireitada) {
        tentadas.push_back(e->outra);
        const Moldura outraC = PorConsenso(e->pecasOutra);
        if (Difere(outraC, e->outra)) {
            tentadas.push_back(outraC);
        }
    }
    // Where only a whole band is wanted, a frame too short for one is not
    // decoded.
    const auto curtaDemais = [inteira](const Moldura& t) { return inteira && !t.CabeBanda(); };
    std::erase_if(tentadas, curtaDemais);
    if (!outras && curtaDemais(m)) {
        return {};
    }
    double passo = 0;
    Decodificada saida;
    if (!outras) {
        std::array<bool, 2> tintaNasPontas{};
        saida = DecodificaMoldura(img, candidato, m, passo, extensao, &tintaNasPontas);
        if (saida.Qualidade < 1000 && !Coleta.Ativo && passo > 0 && (tintaNasPontas[0] || tintaNasPontas[1])) {
            // Ink runs to an end of the strip: the band may go on past a
            // frame found short there (the run of strong pieces ending at
            // a faint character).  Read again with the frame three pitches
            // longer at that end, unless the strip already runs past the
            // picture's border there.
            const auto dentro = [&](double u) { return NaImagem(img, m.Em(u, (m.Topo(u) + m.Base(u)) / 2)); };
            Moldura maior = m;
            maior.u0 -= tintaNasPontas[0] && dentro(m.u0 - m.Margem()) ? 3 * passo : 0;
            maior.u1 += tintaNasPontas[1] && dentro(m.u1 + m.Margem()) ? 3 * passo : 0;
            if (maior.u0 < m.u0 || maior.u1 > m.u1) {
                double outroPasso = 0;
                Decodificada d = DecodificaMoldura(img, candidato, maior, outroPasso, extensao);
                if (d.Qualidade > saida.Qualidade) {
                    saida = std::move(d), m = maior, passo = outroPasso;
                }
            }
        }
    } else {
        // Looked at again: the frame with its edges fitted by consensus,
        // where it differs by over a pixel at an end.  Pieces of the band
        // seen only down to a cut in its characters' outlines, gathered
        // near one end, tilt the plain fit.
        const Moldura mc = PorConsenso(e->pecas);
        if (Difere(mc, m) && !curtaDemais(mc)) {
            tentadas.insert(tentadas.begin(), mc);
        }
        for (const Moldura& t : tentadas) {
            double outroPasso = 0;
            Decodificada d = DecodificaMoldura(img, candidato, t, outroPasso, extensao);
            if (d.Encontrada && d.Qualidade > saida.Qualidade) {
                saida = std::move(d), m = t, passo = outroPasso;
            }
            if (saida.Qualidade >= 1000) {
                break;
            }
        }
        if (!saida.Encontrada) {
            return {};
        }
    }
    // A band is about 0.9 of a character pitch tall.  Where it was found
    // far thinner at an end (a thick line along its edge taken for the
    // edge, a stretch of characters cut short on both edges), and most of
    // its characters read, the edge is looked for again further out: the
    // top, the bottom or both moved out to that height, the best reading
    // kept.
    const double esperada = 0.9 * passo;
    const double h0 = m.Altura(m.u0), h1 = m.Altura(m.u1);
    const auto lidas = static_cast<std::size_t>(std::count_if(saida.Confiancas.begin(), saida.Confiancas.end(), [](float c) { return c >= ConfiancaMinima; }));
    if (saida.Qualidade < 1000 && !Coleta.Ativo && std::min(h0, h1) < 0.8 * esperada && 10 * lidas >= 7 * saida.Confiancas.size() &&
        saida.Confiancas.size() >= 20) {
        const double falta0 = std::max(0.0, esperada - h0), falta1 = std::max(0.0, esperada - h1);
        for (const double parteDeCima : {1.0, 0.0, 0.5}) {
            Moldura outra = m;
            const double t0 = m.Topo(m.u0) - parteDeCima * falta0, t1 = m.Topo(m.u1) - parteDeCima * falta1;
            const double b0 = m.Base(m.u0) + (1 - parteDeCima) * falta0, b1 = m.Base(m.u1) + (1 - parteDeCima) * falta1;
            outra.a1 = (t1 - t0) / (m.u1 - m.u0), outra.a0 = t0 - outra.a1 * m.u0;
            outra.b1 = (b1 - b0) / (m.u1 - m.u0), outra.b0 = b0 - outra.b1 * m.u0;
            if (inteira && !outra.Dentro(img)) {
                continue; // an edge moved out past the frame's border: the band is cut there
            }
            double outroPasso = 0;
            Decodificada d = DecodificaMoldura(img, candidato, outra, outroPasso, extensao);
            if (d.Qualidade > saida.Qualidade) {
                saida = std::move(d);
            }
        }
    }
    return saida;
}

} // namespace cmc7::leitor

/*
 * Draws pictures of a printed band, with the band's corners known exactly, from the settings of a
 * scene. Gera paints background, writing, strokes and damage on a flat sheet measured in
 * millimetres, then looks the sheet up through a projective map for each picture pixel, and last
 * adds blur, uneven light, noise and thresholding. For a scene with a higher camera resolution it
 * calls itself at that resolution and shrinks the result with Reduz. The random numbers come from
 * generators seeded by the scene and are used in sequence, so adding, removing or moving a draw
 * changes what follows it.
 */
#include "SyntheticPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "CMC7.h"
#include "StrokeCode.h"

namespace cmc7::sintetico {

// Uses two uniform draws for each value returned. The floor of 1e-12 on the first keeps the
// logarithm finite when the draw is 0, and limits the result to about 7.4 either way: sqrt(-2 ln
// 1e-12) = sqrt(55.3).
double Aleatorio::Normal()
{
    // Box-Muller from our own uniform numbers, so every platform agrees.
    const double u = std::max(Uniforme(), 1e-12);
    const double v = Uniforme();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
}

// Gaussian blur in place, `sigma` in pixels. The kernel splits into a pass along the rows and one
// along the columns, so a pixel costs 2(2r + 1) products and not (2r + 1) squared. Pixels beyond
// an edge repeat the edge pixel. With sigma 1 the radius is 3, giving 7 weights.
void Desfoca(std::vector<float>& px, int w, int h, double sigma)
{
    if (sigma < 0.05) {
        return;
    }
    const int r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> k(static_cast<std::size_t>(2 * r + 1));
    float soma = 0;
    for (int i = -r; i <= r; ++i) {
        k[static_cast<std::size_t>(i + r)] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
        soma += k[static_cast<std::size_t>(i + r)];
    }
    // Weights that add up to 1 leave a flat grey area at its own value; the kernel cut off at 3
    // sigma would otherwise shift the brightness.
    for (float& v : k) {
        v /= soma;
    }
    // A line is finished here before it is copied back, because its later pixels still need the
    // unblurred values of the earlier ones. The length is the longer side, as both passes share
    // it.
    std::vector<float> tmp(static_cast<std::size_t>(std::max(w, h)));
    const auto idx = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i) {
                s += k[static_cast<std::size_t>(i + r)] * px[idx(std::clamp(x + i, 0, w - 1), y)];
            }
            tmp[static_cast<std::size_t>(x)] = s;
        }
        std::copy(tmp.begin(), tmp.begin() + w, px.begin() + static_cast<std::ptrdiff_t>(idx(0, y)));
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            float s = 0;
            for (int i = -r; i <= r; ++i) {
                s += k[static_cast<std::size_t>(i + r)] * px[idx(x, std::clamp(y + i, 0, h - 1))];
            }
            tmp[static_cast<std::size_t>(y)] = s;
        }
        for (int y = 0; y < h; ++y) {
            px[idx(x, y)] = tmp[static_cast<std::size_t>(y)];
        }
    }
}

namespace {

constexpr double Pi = std::numbers::pi;

// The paper, drawn flat in millimetres onto a raster of `f` pixels per
// millimetre, grey 255 white.
class Papel {
public:
    Papel(double larguraMm, double alturaMm, double f)
        : f_(f), w_(static_cast<int>(std::ceil(larguraMm * f))), h_(static_cast<int>(std::ceil(alturaMm * f))),
          px_(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), 255.0f)
    {
    }
    int w() const { return w_; }
    int h() const { return h_; }
    double f() const { return f_; }
    float& at(int x, int y) { return px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)]; }
    float at(int x, int y) const { return px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)]; }

    // Lays ink of grey `cor` over the fraction `cobre` of a pixel; points off the sheet are
    // dropped, so the shapes may run past its edges. Ink 20 covering half of a white pixel gives
    // 255 * 0.5 + 20 * 0.5 = 137.5. The minimum stops lighter ink from brightening darker ink: 50
    // over 20 stays 20.
    void Mistura(int x, int y, float cor, double cobre)
    {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || cobre <= 0) {
            return;
        }
        const float a = static_cast<float>(std::min(1.0, cobre));
        float& v = at(x, y);
        v = std::min(v, v * (1 - a) + cor * a);
    }

    // An axis-aligned rectangle in millimetres, its cover by area.
    void Retangulo(double x0, double y0, double x1, double y1, float cor)
    {
        // From here on in pixels. An edge inside a pixel covers it in part: from x = 2.25 to 3.5,
        // pixel 2 gets 0.75 and pixel 3 gets 0.5. When an edge falls exactly on a pixel boundary,
        // the loop still visits the next pixel, but its cover is 0 and Mistura drops it.
        x0 *= f_, x1 *= f_, y0 *= f_, y1 *= f_;
        for (int y = std::max(0, static_cast<int>(std::floor(y0))); y <= std::min(h_ - 1, static_cast<int>(std::floor(y1))); ++y) {
            const double cy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
            for (int x = std::max(0, static_cast<int>(std::floor(x0))); x <= std::min(w_ - 1, static_cast<int>(std::floor(x1))); ++x) {
                const double cx = std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x));
                Mistura(x, y, cor, cx * cy);
            }
        }
    }

    // A round-ended pen segment of width `l` millimetres.
    void Segmento(double ax, double ay, double bx, double by, double l, float cor)
    {
        ax *= f_, ay *= f_, bx *= f_, by *= f_;
        const double r = l * f_ / 2;
        const int x0 = static_cast<int>(std::floor(std::min(ax, bx) - r - 1)), x1 = static_cast<int>(std::ceil(std::max(ax, bx) + r + 1));
        const int y0 = static_cast<int>(std::floor(std::min(ay, by) - r - 1)), y1 = static_cast<int>(std::ceil(std::max(ay, by) + r + 1));
        // The floor on the squared length avoids dividing by zero when both ends coincide; the
        // segment then becomes a round dot.
        const double dx = bx - ax, dy = by - ay, d2 = std::max(1e-12, dx * dx + dy * dy);
        for (int y = std::max(0, y0); y <= std::min(h_ - 1, y1); ++y) {
            for (int x = std::max(0, x0); x <= std::min(w_ - 1, x1); ++x) {
                const double px = x + 0.5 - ax, py = y + 0.5 - ay;
                // The nearest point of the segment to the pixel's centre. Clamping t to its two
                // ends is what makes the ends round. The cover then falls from 1 to 0 over one
                // pixel across the edge, and is one half where the distance equals r.
                const double t = std::clamp((px * dx + py * dy) / d2, 0.0, 1.0);
                const double ex = px - t * dx, ey = py - t * dy;
                Mistura(x, y, cor, r + 0.5 - std::sqrt(ex * ex + ey * ey));
            }
        }
    }

    void Elipse(double cx, double cy, double rx, double ry, float cor)
    {
        cx *= f_, cy *= f_, rx *= f_, ry *= f_;
        for (int y = std::max(0, static_cast<int>(cy - ry - 1)); y <= std::min(h_ - 1, static_cast<int>(cy + ry + 1)); ++y) {
            for (int x = std::max(0, static_cast<int>(cx - rx - 1)); x <= std::min(w_ - 1, static_cast<int>(cx + rx + 1)); ++x) {
                const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
                // Roughly how far inside the edge the pixel's centre lies, in pixels. This is
                // exact for a circle; along the longer axis of an ellipse it comes out too small,
                // which only makes the edge there softer.
                const double d = (1 - std::sqrt(u * u + v * v)) * std::min(rx, ry);
                Mistura(x, y, cor, d + 0.5);
            }
        }
    }

    // Bilinear grey at a point in millimetres; `fora` outside the paper.
    float Amostra(double xmm, double ymm, float fora) const
    {
        // Pixel centres lie at half coordinates, so 0.5 is taken off to make whole numbers fall on
        // centres. The outer half pixel of the sheet still counts as paper and takes the border
        // pixel's grey, through the clamps below.
        const double x = xmm * f_ - 0.5, y = ymm * f_ - 0.5;
        if (x < -0.5 || y < -0.5 || x > w_ - 0.5 || y > h_ - 0.5) {
            return fora;
        }
        const int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, w_ - 1), y0 = std::clamp(static_cast<int>(std::floor(y)), 0, h_ - 1);
        const int x1 = std::min(x0 + 1, w_ - 1), y1 = std::min(y0 + 1, h_ - 1);
        const float a = static_cast<float>(std::clamp(x - x0, 0.0, 1.0)), b = static_cast<float>(std::clamp(y - y0, 0.0, 1.0));
        return (at(x0, y0) * (1 - a) + at(x1, y0) * a) * (1 - b) + (at(x0, y1) * (1 - a) + at(x1, y1) * a) * b;
    }

private:
    double f_;
    int w_, h_;
    std::vector<float> px_;
};

// A plane projective map, as 3x3 row-major.
using Homografia = std::array<double, 9>;

// The division by w makes the result independent of the matrix's overall scale; Inversa relies on
// this.
Ponto Aplica(const Homografia& m, double x, double y)
{
    const double w = m[6] * x + m[7] * y + m[8];
    return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
}

// The map taking the four points `de` to the four points `para`.
Homografia Resolve(const std::array<Ponto, 4>& de, const std::array<Ponto, 4>& para)
{
    // Each pair of points gives two linear equations, from u * (m6 x + m7 y + 1) = m0 x + m1 y +
    // m2 and the same for v, with m8 fixed at 1: eight equations for eight unknowns, the
    // right-hand side in column 8. No three points of either set may lie on one line, or the map
    // is not determined.
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = de[static_cast<std::size_t>(i)].x, y = de[static_cast<std::size_t>(i)].y;
        const double u = para[static_cast<std::size_t>(i)].x, v = para[static_cast<std::size_t>(i)].y;
        double* r0 = a[2 * i];
        double* r1 = a[2 * i + 1];
        r0[0] = x, r0[1] = y, r0[2] = 1, r0[6] = -u * x, r0[7] = -u * y, r0[8] = u;
        r1[3] = x, r1[4] = y, r1[5] = 1, r1[6] = -v * x, r1[7] = -v * y, r1[8] = v;
    }
    for (int c = 0; c < 8; ++c) {
        int p = c;
        for (int r = c + 1; r < 8; ++r) {
            if (std::abs(a[r][c]) > std::abs(a[p][c])) {
                p = r;
            }
        }
        // Taking the largest pivot is needed even for plain input: Gera's first paper corner is
        // (0, 0), so the first equation starts with 0 and cannot be divided by.
        std::swap(a[c], a[p]);
        for (int r = 0; r < 8; ++r) {
            if (r != c) {
                const double k = a[r][c] / a[c][c];
                for (int j = c; j < 9; ++j) {
                    a[r][j] -= k * a[c][j];
                }
            }
        }
    }
    Homografia m{};
    for (int i = 0; i < 8; ++i) {
        // The elimination cleared each column above and below its pivot but did not scale the
        // pivots to 1, hence the division.
        m[static_cast<std::size_t>(i)] = a[i][8] / a[i][i];
    }
    m[8] = 1;
    return m;
}

// The adjugate matrix, without dividing by the determinant, which is enough because Aplica cancels
// the scale. For a map that doubles both axes this gives the diagonal 2, 2, 4, and x = 6 goes back
// to 2 * 6 / 4 = 3. Element 8 is therefore not 1 in general.
Homografia Inversa(const Homografia& m)
{
    Homografia r{
        m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    return r;
}

// Glyph-like marks of printed text: a few pen segments in a box.
void Palavra(Papel& p, Aleatorio& rnd, double x, double y, double altura, int letras)
{
    for (int l = 0; l < letras; ++l) {
        const double w = altura * rnd.Entre(0.45, 0.7);
        const int tracos = 2 + static_cast<int>(rnd.Proximo() % 3);
        for (int t = 0; t < tracos; ++t) {
            const double ax = x + w * rnd.Uniforme(), ay = y + altura * rnd.Uniforme();
            double bx = x + w * rnd.Uniforme(), by = y + altura * rnd.Uniforme();
            switch (rnd.Proximo() % 3) {
            // Runs from the random start to the farther edge of the box, so a vertical mark is at
            // least half the letter height. The end point was drawn before the switch even where a
            // case replaces it, which keeps the number of draws the same for the three kinds.
            case 0: bx = ax, by = ay < y + altura / 2 ? y + altura : y; break; // vertical
            case 1: by = ay; break;                                            // horizontal
            default: break;                                                    // slanted
            }
            p.Segmento(ax, ay, bx, by, 0.22, 25);
        }
        x += w + altura * 0.25;
    }
}

// Fills the sheet above the band. The lowest printed line ends at 58 + 3.4 = 61.4 mm, while Gera
// puts the top of a cheque's band no higher than about 69 mm. The sheet must be wider than 120 mm
// for the range of x1 to hold.
void TextoEManuscrito(Papel& p, Aleatorio& rnd, double largura)
{
    // Printed lines: the top line of numbers, payee, amount in words, place and date.
    const double linhas[] = {6, 14, 26, 38, 50, 58};
    for (const double y : linhas) {
        double x = rnd.Entre(5, 15);
        const double altura = rnd.Entre(2.2, 3.4);
        while (x < largura - 20) {
            const int letras = 2 + static_cast<int>(rnd.Proximo() % 7);
            Palavra(p, rnd, x, y, altura, letras);
            // An estimate of the word's width: a letter advances 0.45 to 0.7 of the height plus a
            // gap of 0.25, 0.825 on average. The last word may run past the right edge, where
            // Mistura drops it.
            x += letras * altura * 0.85 + rnd.Entre(1.5, 4);
        }
    }
    // Rules to write on.
    for (const double y : {22.5, 34.5, 46.5}) {
        p.Retangulo(8, y, largura - 8, y + 0.15, 90);
    }
    // Handwriting: looping pen curves.
    for (const double y : {18.0, 30.0, 43.0, 55.0}) {
        const double x0 = rnd.Entre(20, 60), x1 = rnd.Entre(110, largura - 10);
        const double f1 = rnd.Entre(1.2, 2.2), f2 = rnd.Entre(3, 5), fase = rnd.Entre(0, 6);
        double ax = x0, ay = y;
        for (double x = x0; x <= x1; x += 0.25) {
            // The pen swings back as well as forth: with f2 at least 3, the swing's slope reaches
            // 0.9 * 3 = 2.7, more than the steady advance of 1, so x goes backwards at times and
            // the line forms loops.
            const double bx = x + 0.9 * std::sin(x * f2 + fase);
            const double by = y + 2.2 * std::sin(x * f1 + fase) + 1.2 * std::cos(x * f2);
            if (x > x0) {
                p.Segmento(ax, ay, bx, by, 0.45, 55);
            }
            ax = bx, ay = by;
        }
    }
}

} // namespace

// Writes a binary PGM. The pixels can go out in one block because GrayImage has no padding between
// rows. False means that opening, writing or closing failed; after a failed write an incomplete
// file may remain.
bool GravaPgm(const std::string& caminho, const GrayImage& img)
{
    std::FILE* f = std::fopen(caminho.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fprintf(f, "P5\n%d %d\n255\n", img.width, img.height) > 0 &&
                    std::fwrite(img.pixels.data(), 1, img.pixels.size(), f) == img.pixels.size();
    // fclose comes first in the condition so that the file is closed even after a failed write,
    // and because buffered data may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

namespace {

// One axis of a filtered reduction: n0 values a stride apart made n, each
// new value the filter's weighted sum over the old ones its support
// covers, stretched by the ratio so that every old value counts.
void ReduzEixo(const float* de, int n0, std::ptrdiff_t passoDe, float* para, int n, std::ptrdiff_t passoPara, Reducao como)
{
    const double k = static_cast<double>(n0) / n, alcance = como == Reducao::Lanczos ? 3.0 : 2.0;
    const auto filtro = [como](double t) {
        t = std::abs(t);
        if (como == Reducao::Lanczos) {
            if (t < 1e-9) {
                return 1.0;
            }
            if (t >= 3) {
                return 0.0;
            }
            const double pt = std::numbers::pi * t;
            return 3 * std::sin(pt) * std::sin(pt / 3) / (pt * pt);
        }
        constexpr double a = -0.5;  // Keys' cubic, as most editors use
        // Worth 1 at t = 0 and 0 at t = 1 and 2, with a negative part between 1 and 2: t = 0.5
        // gives 0.5625 and t = 1.5 gives -0.0625.
        return t < 1 ? ((a + 2) * t - (a + 3)) * t * t + 1 : t < 2 ? ((a * t - 5 * a) * t + 8 * a) * t - 4 * a : 0.0;
    };
    for (int i = 0; i < n; ++i) {
        // The new value's centre in old coordinates. Reducing 6 to 3, k is 2 and the first centre
        // is 1.0, halfway between the centres 0.5 and 1.5 of old values 0 and 1; with the cubic,
        // the support reaches 4 to each side and is cut to values 0 to 4.
        const double centro = (i + 0.5) * k;
        const int a0 = std::max(0, static_cast<int>(std::floor(centro - alcance * k)));
        const int a1 = std::min(n0, static_cast<int>(std::ceil(centro + alcance * k)));
        double soma = 0, pesos = 0;
        for (int j = a0; j < a1; ++j) {
            const double p = filtro((j + 0.5 - centro) / k);
            soma += p * de[j * passoDe], pesos += p;
        }
        // Dividing by the weights used makes up for a support cut off at the border. The negative
        // parts of both filters can overshoot next to a sharp edge, so the value is held within 0
        // to 255.
        para[i * passoPara] = static_cast<float>(std::clamp(pesos != 0 ? soma / pesos : 255.0, 0.0, 255.0));
    }
}

} // namespace

std::vector<float> Reduz(const std::vector<float>& px, int w0, int h0, int w, int h, Reducao como)
{
    // These two filters work on one axis at a time, rows first, through a buffer of the new width
    // and the old height. A size of 0 or less goes on to the check below.
    if ((como == Reducao::Bicubica || como == Reducao::Lanczos) && w > 0 && h > 0 && w0 > 0 && h0 > 0) {
        std::vector<float> meio(static_cast<std::size_t>(w) * static_cast<std::size_t>(h0));
        for (int y = 0; y < h0; ++y) {
            ReduzEixo(px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w0), w0, 1,
                      meio.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w, 1, como);
        }
        std::vector<float> saida(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int x = 0; x < w; ++x) {
            // Down a column, neighbours are w values apart in both buffers, as both already have
            // the new width.
            ReduzEixo(meio.data() + x, h0, w, saida.data() + x, h, w, como);
        }
        return saida;
    }

    std::vector<float> saida(static_cast<std::size_t>(std::max(0, w)) * static_cast<std::size_t>(std::max(0, h)), 255.0f);
    if (w <= 0 || h <= 0 || w0 <= 0 || h0 <= 0) {
        return saida;
    }
    const double kx = static_cast<double>(w0) / w, ky = static_cast<double>(h0) / h;
    const auto em = [&](int x, int y) {
        return static_cast<double>(px[static_cast<std::size_t>(std::clamp(y, 0, h0 - 1)) * static_cast<std::size_t>(w0) +
                                      static_cast<std::size_t>(std::clamp(x, 0, w0 - 1))]);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double v = 0;
            switch (como) {
            case Reducao::Vizinho:
                v = em(static_cast<int>((x + 0.5) * kx), static_cast<int>((y + 0.5) * ky));
                break;
            case Reducao::Bilinear: {
                // Blends the four old pixels around the new centre, however strong the reduction.
                // Going from 4 pixels to 1, sx is 1.5, so pixels 1 and 2 count half each and
                // pixels 0 and 3 not at all. Holding sx and sy at 0 or more makes the casts below
                // round down.
                const double sx = std::max(0.0, (x + 0.5) * kx - 0.5), sy = std::max(0.0, (y + 0.5) * ky - 0.5);
                const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
                const double fx = sx - x0, fy = sy - y0;
                v = (em(x0, y0) * (1 - fx) + em(x0 + 1, y0) * fx) * (1 - fy) + (em(x0, y0 + 1) * (1 - fx) + em(x0 + 1, y0 + 1) * fx) * fy;
                break;
            }
            case Reducao::PorArea:
            case Reducao::Bicubica:
            case Reducao::Lanczos: {
                // The new pixel's footprint on the old picture; each old pixel counts by the area
                // it shares with it. Going from 5 to 2, the first footprint runs from 0 to 2.5 and
                // takes pixels 0 and 1 whole and half of pixel 2.
                const double x0 = x * kx, x1 = (x + 1) * kx, y0 = y * ky, y1 = (y + 1) * ky;
                double soma = 0, area = 0;
                for (int sy = static_cast<int>(y0); sy < static_cast<int>(std::ceil(y1)); ++sy) {
                    const double cy = std::min(y1, sy + 1.0) - std::max(y0, static_cast<double>(sy));
                    for (int sx = static_cast<int>(x0); sx < static_cast<int>(std::ceil(x1)); ++sx) {
                        const double c = cy * (std::min(x1, sx + 1.0) - std::max(x0, static_cast<double>(sx)));
                        soma += c * em(sx, sy), area += c;
                    }
                }
                v = soma / area;
                break;
            }
            }
            saida[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = static_cast<float>(v);
        }
    }
    return saida;
}

Figura Gera(const Cena& cena)
{
    if (cena.DpiCamera > cena.Dpi && cena.Dpi > 0) {
        // Taken at the camera's resolution, then made smaller.
        const double f = cena.Dpi / cena.DpiCamera;
        Cena grande = cena;
        grande.Dpi = cena.DpiCamera;
        // With 0 here the inner call does not enter this branch again. Blur, noise and
        // thresholding are done in that call, before the reduction, so a bitonal scene may end up
        // with greys.
        grande.DpiCamera = 0;
        grande.Largura = static_cast<int>(std::lround(cena.Largura / f));
        grande.Altura = static_cast<int>(std::lround(cena.Altura / f));
        Figura fig = Gera(grande);
        const int w = cena.Largura > 0 ? cena.Largura : std::max(1, static_cast<int>(std::lround(fig.Imagem.width * f)));
        const int h = cena.Altura > 0 ? cena.Altura : std::max(1, static_cast<int>(std::lround(fig.Imagem.height * f)));
        // The true ratios after rounding, not f: 1001 pixels reduced to a third become 334, a
        // ratio of 0.33367. The corners must follow these to stay on the band.
        const double fx = static_cast<double>(w) / fig.Imagem.width, fy = static_cast<double>(h) / fig.Imagem.height;
        const std::vector<float> px = Reduz(std::vector<float>(fig.Imagem.pixels.begin(), fig.Imagem.pixels.end()), fig.Imagem.width,
                                            fig.Imagem.height, w, h, cena.ComoReduz);
        fig.Imagem = GrayImage(w, h);
        for (std::size_t i = 0; i < px.size(); ++i) {
            fig.Imagem.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::lround(px[i]), 0L, 255L));
        }
        for (Ponto& p : fig.Cantos) {
            p.x *= fx, p.y *= fy;
        }
        return fig;
    }

    Aleatorio rnd(cena.Semente);
    const std::string posicoes = cena.Brancos ? TCMC7::PosicoesImpressas(cena.Banda) : cena.Banda;
    const std::size_t n = posicoes.size();
    // How this print differs from the nominal one: the ink spreads or
    // thins the strokes, the cutting of the outline goes deeper or
    // shallower, and the whole band is a little larger or smaller.
    Aleatorio impressao(cena.Semente ^ 0x5bd1e995u);
    // These draws have their own generator, so switching Impressao on or off does not shift the
    // sequence of `rnd`, which places the band and the damage.
    const double tinta = cena.Impressao ? impressao.Entre(-0.03, 0.04) : 0.0;
    const double corteExtra = cena.Impressao ? impressao.Entre(-0.06, 0.06) : 0.0;
    const double escalaX = cena.Impressao ? impressao.Entre(0.97, 1.03) : 1.0;
    const double escalaY = cena.Impressao ? impressao.Entre(0.95, 1.05) : 1.0;
    // The last character adds its own width, not a full pitch: four short and two long intervals
    // make 2.2 mm, plus one stroke of 0.15. Two characters measure 3.175 + 2.35 = 5.525 mm.
    // Without the test for 0, n - 1 would wrap around to a huge number.
    const double comprimento = n == 0 ? 0 : (static_cast<double>(n - 1) * traco::Passo + 2.35) * escalaX;
    const double largura = cena.Cheque ? 175 : comprimento + 16;
    const double altura = cena.Cheque ? 80 : 16;
    // The band's top left on the paper: in the clear strip at the foot.
    const double bx = cena.Cheque ? std::max(5.0, (largura - comprimento) / 2 + rnd.Entre(-12, 12)) : 8;
    // Puts the middle of the digits 8 mm above the foot, give or take 1.5 mm on a cheque.
    const double by = altura - 8 - traco::AlturaDigito / 2 + (cena.Cheque ? rnd.Entre(-1.5, 1.5) : 0);

    const double s = cena.Dpi / 25.4; // picture pixels per millimetre
    // The sheet is at least twice as fine as the picture, and at 12 pixels per millimetre a
    // nominal stroke of 0.15 mm is still 1.8 pixels wide.
    Papel papel(largura, altura, std::max(12.0, 2 * s));

    if (cena.Fundo) {
        const double f1 = rnd.Entre(0.9, 1.4), f2 = rnd.Entre(3, 5), fase = rnd.Entre(0, 6);
        for (int y = 0; y < papel.h(); ++y) {
            for (int x = 0; x < papel.w(); ++x) {
                const double mx = x / papel.f(), my = y / papel.f();
                const double a = 0.5 + 0.5 * std::sin(2 * Pi * (mx / f1 + 0.7 * std::sin(my / f2 + fase)));
                const double b = 0.5 + 0.5 * std::sin(2 * Pi * (my / 1.7 + 0.5 * std::sin(mx / 3.1)));
                // Sets the pixel outright instead of going through Mistura, so the background must
                // be painted before any ink. Its grey stays between 213 and 255.
                papel.at(x, y) = static_cast<float>(255 - 34 * a * b - 8 * a);
            }
        }
    }
    if (cena.Cheque && cena.TextoAcima) {
        TextoEManuscrito(papel, rnd, largura);
    }

    // The band's strokes, some cut short or broken.
    const double meioY = traco::AlturaDigito / 2;
    for (traco::Retangulo r : traco::TracosDaBanda(posicoes, cena.Contornos)) {
        r.x0 = r.x0 * escalaX - tinta / 2, r.x1 = r.x1 * escalaX + tinta / 2;
        // Scaled about the middle of the digit height, so that the shorter symbols remain centred
        // on the digits.
        r.y0 = meioY + (r.y0 - meioY) * escalaY, r.y1 = meioY + (r.y1 - meioY) * escalaY;
        if (cena.Contornos) {
            // A piece's ends inside the height move with the cutting.
            if (r.y0 > 0.05) {
                // The limit leaves at least 0.05 mm of the piece however deep the cut goes. A
                // negative corteExtra lengthens the piece instead.
                r.y0 = std::min(r.y1 - 0.05, r.y0 + corteExtra * impressao.Entre(0.5, 1.5));
            }
            if (r.y1 < traco::AlturaDigito - 0.05) {
                r.y1 = std::max(r.y0 + 0.05, r.y1 - corteExtra * impressao.Entre(0.5, 1.5));
            }
        }
        double y0 = r.y0, y1 = r.y1;
        const double h = y1 - y0;
        if (rnd.Uniforme() < cena.TracosQuebrados) {
            const double corte = h * rnd.Entre(0.15, 0.45);
            switch (rnd.Proximo() % 3) {
            case 0: y0 += corte; break;
            case 1: y1 -= corte; break;
            default: {
                // A gap inside the stroke: the upper part is drawn here and the lower part by the
                // common call after the switch. The gap is two thirds of `corte`, so 0.9 mm leaves
                // 0.3 mm blank on either side of `meio`.
                const double meio = y0 + h * rnd.Entre(0.3, 0.7);
                papel.Retangulo(bx + r.x0, by + y0, bx + r.x1, by + meio - corte / 3, 20);
                y0 = meio + corte / 3;
            }
            }
        }
        papel.Retangulo(bx + r.x0, by + y0, bx + r.x1, by + y1, 20);
    }
    // The smudged character's position among the printed ones.
    std::size_t borrada = n;
    // Borrado counts printed characters from 0 and skips blanks: in "12 34" the value 2 means the
    // '3', at position 3. A negative or too large value leaves `borrada` at n, and nothing is
    // smudged.
    for (std::size_t i = 0, c = 0; i < n && cena.Borrado >= 0; ++i) {
        if (posicoes[i] != ' ' && c++ == static_cast<std::size_t>(cena.Borrado)) {
            borrada = i;
            break;
        }
    }
    if (borrada < n) {
        // 1.175 mm is half of a character's 2.35 mm width, so the smudge sits on its middle.
        const double cx = bx + (static_cast<double>(borrada) * traco::Passo + 1.175) * escalaX;
        papel.Elipse(cx, by + traco::AlturaDigito / 2, 1.6, 1.9, 28);
    }
    if (cena.LinhaCaneta) {
        const double y = by + traco::AlturaDigito * rnd.Entre(0.3, 0.7);
        const double inclina = rnd.Entre(-0.03, 0.03), f = rnd.Entre(0.05, 0.12), fase = rnd.Entre(0, 6);
        double ax = bx - 6, ay = y;
        for (double x = bx - 6; x <= bx + comprimento + 6; x += 0.5) {
            const double yy = y + inclina * (x - bx) + 0.6 * std::sin(x * f + fase);
            if (x > bx - 6) {
                papel.Segmento(ax, ay, x, yy, 0.4, 50);
            }
            ax = x, ay = yy;
        }
    }

    // Where the paper's corners land in the picture.
    const double t = cena.RotacaoGraus * Pi / 180;
    const double cs = std::cos(t), sn = std::sin(t);
    const std::array<Ponto, 4> folha{{{0, 0}, {largura, 0}, {largura, altura}, {0, altura}}};
    std::array<Ponto, 4> destino{};
    const double k = cena.Perspectiva / 2;
    const double sx = rnd.Uniforme() < 0.5 ? 1 : -1, sy = rnd.Uniforme() < 0.5 ? 1 : -1;
    for (std::size_t i = 0; i < 4; ++i) {
        double x = (folha[i].x - largura / 2) * s, y = (folha[i].y - altura / 2) * s;
        // Keystone: one edge nearer the camera than the other, both ways.
        const double topo = folha[i].y == 0 ? 1 : -1, esquerda = folha[i].x == 0 ? 1 : -1;
        // The sign is the same for opposite corners. With sx = 1 the two top corners move inwards
        // and the two bottom ones outwards, making the top edge shorter; sy does the same to the
        // left and right edges. A Perspectiva of 0.08 moves a corner sideways by at most 2% of the
        // width.
        x += sx * topo * esquerda * k * largura * s / 2 * rnd.Entre(0.6, 1.0);
        y += sy * esquerda * topo * k * altura * s / 2 * rnd.Entre(0.6, 1.0);
        // With y pointing down, a positive angle turns the sheet counter-clockwise as seen: at 90
        // degrees, (1, 0) goes to (0, -1).
        destino[i] = {x * cs + y * sn, -x * sn + y * cs};
    }
    double mx = 1e300, my = 1e300, Mx = -1e300, My = -1e300;
    for (const Ponto& q : destino) {
        mx = std::min(mx, q.x), my = std::min(my, q.y), Mx = std::max(Mx, q.x), My = std::max(My, q.y);
    }
    const double margem = 0.04 * std::max(Mx - mx, My - my) + 4;
    const int W = cena.Largura > 0 ? cena.Largura : static_cast<int>(std::ceil(Mx - mx + 2 * margem));
    const int H = cena.Altura > 0 ? cena.Altura : static_cast<int>(std::ceil(My - my + 2 * margem));
    for (Ponto& q : destino) {
        // Centres the sheet in the picture. With a fixed Largura or Altura smaller than the sheet,
        // its edges are cut off and band corners may lie outside the picture.
        q.x += W / 2.0 - (mx + Mx) / 2, q.y += H / 2.0 - (my + My) / 2;
    }
    const Homografia para = Resolve(folha, destino);
    // The picture is filled by asking for each of its pixels which point of the paper it shows,
    // which leaves no holes; this needs the map from picture to paper.
    const Homografia de = Inversa(para);

    const float mesa = cena.Perspectiva > 0 ? 95.0f : 255.0f;
    std::vector<float> px(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            float soma = 0;
            // Four samples a pixel, at the middles of its quarters, soften the jagged edges that a
            // single sample would give to thin strokes.
            for (const double oy : {0.25, 0.75}) {
                for (const double ox : {0.25, 0.75}) {
                    const Ponto m = Aplica(de, x + ox, y + oy);
                    soma += papel.Amostra(m.x, m.y, mesa);
                }
            }
            px[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)] = soma / 4;
        }
    }
    Desfoca(px, W, H, cena.DesfoqueMm * s);
    if (cena.Luz > 0) {
        const double cx = rnd.Entre(0, W), cy = rnd.Entre(0, H), r = std::max(W, H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const double d = std::hypot(x - cx, y - cy) / r;
                // Brightness falls with the distance from a random bright point, down to 1 - Luz
                // at a distance equal to the longer side: with Luz at 0.4, a grey of 200 drops to
                // 120.
                px[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)] *=
                    static_cast<float>(1 - cena.Luz * std::min(1.0, d));
            }
        }
    }
    Figura fig;
    fig.Imagem = GrayImage(W, H);
    for (std::size_t i = 0; i < px.size(); ++i) {
        double v = px[i];
        if (cena.Ruido > 0) {
            // Added after the blur, so the grain stays sharp from pixel to pixel, and before the
            // threshold, so it roughens the edges of a bitonal picture.
            v += cena.Ruido * rnd.Normal();
        }
        if (cena.Bitonal) {
            v = v < 128 ? 0 : 255;
        }
        fig.Imagem.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
    const std::array<Ponto, 4> banda{{{bx, by}, {bx + comprimento, by}, {bx + comprimento, by + traco::AlturaDigito}, {bx, by + traco::AlturaDigito}}};
    for (std::size_t i = 0; i < 4; ++i) {
        // Sent through the same map as the paper, so the corners are computed and not measured:
        // top left, top right, bottom right, bottom left, at the nominal digit height.
        fig.Cantos[i] = Aplica(para, banda[i].x, banda[i].y);
    }
    return fig;
}

Cena QuadroDeCamera(Aleatorio& r, std::string banda)
{
    Cena c;
    c.Banda = std::move(banda);
    // The frame size is fixed while the resolution varies: a cheque 175 mm wide takes about 1240
    // pixels at 180 dpi but 1585 at 230, so the frame's edge can cut it.
    c.Dpi = r.Entre(180, 230), c.Largura = 1280, c.Altura = 720;
    c.RotacaoGraus = r.Entre(-5, 5);
    c.Perspectiva = r.Entre(0, 0.08);
    c.Luz = r.Entre(0, 0.4);
    c.Ruido = r.Entre(2, 5);
    c.DesfoqueMm = r.Entre(0.01, 0.04);
    c.Semente = r.Proximo();
    return c;
}

} // namespace cmc7::sintetico

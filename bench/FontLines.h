// The third-party lines of CMC-7 characters (../shared/data/cmc7-font-lines,
// BSD 3-Clause, copyright 2019 DoubangoTelecom) and the ways the benchmarks
// turn them into pictures as people hand them over: scaled down to a
// resolution, blurred, noisy, through a JPEG file.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "ImageView.h"
#include "SyntheticPictures.h"

namespace cmc7::bench {

// The font lines' own resolution, from their character pitch (44 pixels
// for 3.175 mm).
inline constexpr double DpiLinhasFonte = 44.0 / 3.175 * 25.4;

struct LinhaFonte {
    std::string Arquivo;
    std::string Texto;    // the characters, blanks left out
};

inline std::string PastaLinhasFonte()
{
    const char* p = std::getenv("CMC7_LINHAS_FONTE");
    return p != nullptr ? p : std::string(CMC7_PASTA_FONTE);
}

inline std::vector<LinhaFonte> LinhasFonte(const std::string& pasta)
{
    std::vector<LinhaFonte> saida;
    std::ifstream f(pasta + "/rotulos.tsv");
    std::string linha;
    std::getline(f, linha); // header
    while (std::getline(f, linha)) {
        const std::size_t a = linha.find('\t'), b = linha.rfind('\t');
        if (a == std::string::npos || b == a) {
            continue;
        }
        LinhaFonte l{pasta + "/" + linha.substr(0, a), {}};
        for (const char c : linha.substr(b + 1)) {
            if (c != ' ' && c != '\r') {
                l.Texto += c;
            }
        }
        saida.push_back(std::move(l));
    }
    return saida;
}

inline GrayImage LeCinza(const std::string& caminho)
{
    GrayImage img;
    (void)LeArquivoImagem(caminho, [&](PaginaImagem&& p) {
        if (img.width == 0) {
            img = std::move(p.Imagem);
        }
    });
    return img;
}

struct Degradacao {
    double Dpi = DpiLinhasFonte;
    double DesfoqueMm = 0;
    double Ruido = 0;
    int Jpeg = 0; // quality, 0 for none
    // By area, or sampled (the blur then taken at the line's own resolution,
    // as a camera's before an app makes the picture smaller).
    sintetico::Reducao ComoReduz = sintetico::Reducao::PorArea;
};

// The picture through a JPEG file of the quality given, and decoded back.
inline GrayImage PeloJpeg(GrayImage img, int qualidade)
{
    std::vector<std::uint8_t> bytes;
    std::string erro;
    if (CodificaJpeg(img.view(), qualidade, bytes, erro)) {
        (void)LeBytesImagem(bytes, [&](PaginaImagem&& p) { img = std::move(p.Imagem); });
    }
    return img;
}

// The line with a white margin of 3 mm, at the resolution asked (by area,
// or sampled), blurred, noisy and through JPEG as asked.
inline GrayImage Degrada(const GrayImage& origem, const Degradacao& d, sintetico::Aleatorio& rnd)
{
    const int m = static_cast<int>(3.0 / 25.4 * DpiLinhasFonte);
    const int W0 = origem.width + 2 * m, H0 = origem.height + 2 * m;
    const double k = d.Dpi / DpiLinhasFonte;
    const int W = std::max(1, static_cast<int>(std::lround(W0 * k))), H = std::max(1, static_cast<int>(std::lround(H0 * k)));
    std::vector<float> grande(static_cast<std::size_t>(W0) * static_cast<std::size_t>(H0), 255.0f);
    for (int y = 0; y < origem.height; ++y) {
        for (int x = 0; x < origem.width; ++x) {
            grande[static_cast<std::size_t>(y + m) * static_cast<std::size_t>(W0) + static_cast<std::size_t>(x + m)] = origem(x, y);
        }
    }
    const bool amostrada = d.ComoReduz != sintetico::Reducao::PorArea && k < 1;
    if (amostrada) {
        sintetico::Desfoca(grande, W0, H0, d.DesfoqueMm * DpiLinhasFonte / 25.4);
    }
    std::vector<float> px = sintetico::Reduz(grande, W0, H0, W, H, amostrada ? d.ComoReduz : sintetico::Reducao::PorArea);
    if (!amostrada) {
        sintetico::Desfoca(px, W, H, d.DesfoqueMm * d.Dpi / 25.4);
    }
    GrayImage saida(W, H);
    for (std::size_t i = 0; i < px.size(); ++i) {
        const double v = px[i] + (d.Ruido > 0 ? d.Ruido * rnd.Normal() : 0.0);
        saida.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
    return d.Jpeg > 0 ? PeloJpeg(std::move(saida), d.Jpeg) : saida;
}

} // namespace cmc7::bench

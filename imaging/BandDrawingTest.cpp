#include "BandDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "StrokeCode.h"

namespace {

using cmc7::DesenhaImagem;
using cmc7::DesenhaSvg;
using cmc7::ErroDesenho;
using cmc7::GrayImage;

// Centres of the dark runs along one row, in pixels, at sub-pixel
// precision (darkness-weighted).
std::vector<double> Centros(const GrayImage& img, int y)
{
    std::vector<double> centros;
    double soma = 0, momento = 0;
    for (int x = 0; x <= img.width; ++x) {
        const double t = x < img.width ? (255.0 - img(x, y)) / 255.0 : 0.0;
        if (t > 0.02) {
            soma += t;
            momento += t * x;
        } else if (soma > 0) {
            centros.push_back(momento / soma + 0.5);
            soma = momento = 0;
        }
    }
    return centros;
}

// The darkest pixel of every column, as a one-row picture: every stroke
// carries ink somewhere in its height, however deep its outline cuts it.
GrayImage ColunasMaisEscuras(const GrayImage& img)
{
    GrayImage linha(img.width, 1);
    for (int x = 0; x < img.width; ++x) {
        std::uint8_t v = 255;
        for (int y = 0; y < img.height; ++y) {
            v = std::min(v, img(x, y));
        }
        linha.pixels[static_cast<std::size_t>(x)] = v;
    }
    return linha;
}

TEST(Drawing, StrokesStandAtTheNominalGeometry)
{
    // At 600 dpi a stroke is 3.5 pixels wide: the centres, measured back,
    // give the character's long intervals and the pitch, with the strokes
    // cut to the outlines or at full height.
    const std::string banda = "<0123456789>:";
    for (const bool contornos : {true, false}) {
    for (const double dpi : {600.0, 1200.0}) {
        SCOPED_TRACE(dpi);
        SCOPED_TRACE(contornos);
        const std::optional<GrayImage> img = DesenhaImagem(banda, dpi, cmc7::OpcoesDesenho{true, contornos});
        ASSERT_TRUE(img);
        const double pxmm = dpi / 25.4;
        const std::vector<double> c = Centros(ColunasMaisEscuras(*img), 0);
        ASSERT_EQ(c.size(), banda.size() * 7);
        EXPECT_NEAR(c[0] / pxmm, cmc7::MargemDesenhoMm + 0.075, 0.01);
        for (std::size_t i = 0; i < banda.size(); ++i) {
            const double* t = &c[i * 7];
            if (i > 0) {
                EXPECT_NEAR((t[0] - c[(i - 1) * 7]) / pxmm, 3.175, 0.01);
            }
            std::uint8_t longos = 0;
            for (int k = 0; k < 6; ++k) {
                const double mm = (t[k + 1] - t[k]) / pxmm;
                const bool longo = mm > 0.4;
                EXPECT_NEAR(mm, longo ? 0.50 : 0.30, 0.01) << banda[i] << " interval " << k + 1;
                longos = static_cast<std::uint8_t>(longos | (longo ? 1u << k : 0u));
            }
            EXPECT_EQ(cmc7::traco::CaractereDe(longos), banda[i]);
        }
    }
    }
}

TEST(Drawing, OutlinesCutStrokesAsPrinted)
{
    // The 0 is an oval: its middle strokes are inked at the top and the
    // bottom only.  The 7's first strokes hold ink near the top, not in
    // the middle.  Every stroke of every character holds some ink.
    const auto meio = [](char c, int k) { return (cmc7::traco::ContornoDe(c)[static_cast<std::size_t>(k)] >> 12 & 1u) != 0; };
    EXPECT_FALSE(meio('0', 3));
    EXPECT_TRUE(meio('0', 0));
    EXPECT_FALSE(meio('7', 1));
    EXPECT_TRUE((cmc7::traco::ContornoDe('7')[1] & 1u) != 0);
    for (const char c : std::string("0123456789<>:")) {
        for (const std::uint32_t m : cmc7::traco::ContornoDe(c)) {
            EXPECT_NE(m, 0u) << c;
        }
    }
}

TEST(Drawing, BlankPositionsAsOnACheque)
{
    // A band laid out as printed takes 36 positions: a blank after the
    // second '<' and after '>'.  Any other text a position per character.
    const std::string banda = "<23728624<0480001735>946609826428:";
    const double pxmm = 300 / 25.4;
    const auto largura = [&](const std::string& texto, bool brancos) {
        const std::optional<GrayImage> img = DesenhaImagem(texto, 300, cmc7::OpcoesDesenho{brancos, true});
        return img ? img->width : 0;
    };
    EXPECT_EQ(largura(banda, true), static_cast<int>(std::ceil((6 + 35 * 3.175 + 2.35) * pxmm)));
    EXPECT_EQ(largura(banda, false), static_cast<int>(std::ceil((6 + 33 * 3.175 + 2.35) * pxmm)));
    EXPECT_EQ(largura("<12<3>4:", true), largura("<12<3>4:", false));
    const std::optional<std::string> svg = DesenhaSvg(banda);
    ASSERT_TRUE(svg);
    EXPECT_NE(svg->find("<title>Banda CMC-7: &lt;23728624&lt;0480001735&gt;946609826428:</title>"), std::string::npos);
    // The tenth position holds a '<', the eleventh is blank, the twelfth
    // holds the '0' that follows it.
    const std::vector<double> c = Centros(ColunasMaisEscuras(*DesenhaImagem(banda, 600)), 0);
    ASSERT_EQ(c.size(), 34u * 7);
    EXPECT_NEAR((c[10 * 7] - c[9 * 7]) * 25.4 / 600, 2 * 3.175, 0.01);
}

TEST(Drawing, RasterIsAntiAliasedWithAWhiteMargin)
{
    const std::optional<GrayImage> img = DesenhaImagem("0", 200);
    ASSERT_TRUE(img);
    // 3 mm margins around a 2.35 x 2.85 mm character at 200 dpi.
    EXPECT_EQ(img->width, static_cast<int>(std::ceil((6 + 2.35) * 200 / 25.4)));
    EXPECT_EQ(img->height, static_cast<int>(std::ceil((6 + 2.85) * 200 / 25.4)));
    bool cinza = false;
    int preto = 255;
    for (int x = 0; x < img->width; ++x) {
        EXPECT_EQ((*img)(x, 0), 255);
        EXPECT_EQ((*img)(x, img->height - 1), 255);
        const int v = (*img)(x, img->height / 2);
        cinza = cinza || (v > 20 && v < 235);
        preto = std::min(preto, v);
    }
    EXPECT_TRUE(cinza);     // a 1.2-pixel stroke leaves partly covered pixels
    EXPECT_LT(preto, 60);   // and still a dark core
}

TEST(Drawing, SymbolsAreShorterThanDigits)
{
    const std::optional<GrayImage> img = DesenhaImagem("0:", 600, cmc7::OpcoesDesenho{true, false});
    ASSERT_TRUE(img);
    const auto altura = [&](int x) {
        int n = 0;
        for (int y = 0; y < img->height; ++y) {
            n += (*img)(x, y) < 128 ? 1 : 0;
        }
        return n;
    };
    const double pxmm = 600 / 25.4;
    const int digito = altura(static_cast<int>((cmc7::MargemDesenhoMm + 0.075) * pxmm));
    const int simbolo = altura(static_cast<int>((cmc7::MargemDesenhoMm + 3.175 + 0.075) * pxmm));
    EXPECT_NEAR(digito / pxmm, 2.85, 0.05);
    EXPECT_NEAR(simbolo / pxmm, 2.70, 0.05);
}

TEST(Drawing, SvgIsInMillimetres)
{
    const std::optional<std::string> svg = DesenhaSvg("<12:", cmc7::OpcoesDesenho{true, false});
    ASSERT_TRUE(svg);
    // 4 characters: 3 pitches plus the last one's 2.35 mm, 3 mm margins.
    EXPECT_NE(svg->find("width=\"17.875mm\" height=\"8.85mm\" viewBox=\"0 0 17.875 8.85\""), std::string::npos);
    EXPECT_NE(svg->find("<title>Banda CMC-7: &lt;12:</title>"), std::string::npos);
    std::size_t rects = 0;
    for (std::size_t p = svg->find("<rect"); p != std::string::npos; p = svg->find("<rect", p + 1)) {
        ++rects;
    }
    EXPECT_EQ(rects, 1 + 4 * 7u); // the background and seven strokes a character
    EXPECT_NE(svg->find("<rect x=\"6.175\" y=\"3\" width=\"0.15\" height=\"2.85\"/>"), std::string::npos);
    // The ':' is a symbol: 2.70 high, centred on the digits' line.
    EXPECT_NE(svg->find("<rect x=\"12.525\" y=\"3.075\" width=\"0.15\" height=\"2.7\"/>"), std::string::npos);
}

TEST(Drawing, RefusesWhatCannotBeDrawn)
{
    struct Caso {
        std::string texto;
        double dpi;
        std::size_t posicao;
        char caractere;
        std::string mensagem;
    };
    const std::vector<Caso> casos = {
        {"", 300, 0, '\0', "banda vazia"},
        {"<123A5", 300, 5, 'A', "o caractere 'A' na posição 5"},
        {"12 3", 300, 3, ' ', "o caractere ' ' na posição 3"},
        {"1\n", 300, 2, '\n', "o caractere de código 10 na posição 2"},
        {std::string("9\xE1"), 300, 2, '\xE1', "o caractere 'á' na posição 2"},
        {std::string("\x80"), 300, 1, '\x80', "o caractere '€' na posição 1"},
        {std::string("\x81"), 300, 1, '\x81', "o caractere de código 129 na posição 1"},
        {std::string(256, '0'), 300, 0, '\0', "256 caracteres, o máximo é 255"},
        {"0", 71, 0, '\0', "de 72 a 2400 dpi"},
        {"0", 2401, 0, '\0', "de 72 a 2400 dpi"},
        {"0", std::numeric_limits<double>::quiet_NaN(), 0, '\0', "de 72 a 2400 dpi"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto + " at " + std::to_string(c.dpi));
        ErroDesenho e;
        EXPECT_FALSE(DesenhaImagem(c.texto, c.dpi, &e));
        EXPECT_EQ(e.Posicao, c.posicao);
        EXPECT_EQ(e.Caractere, c.caractere);
        EXPECT_NE(e.Mensagem.find(c.mensagem), std::string::npos) << e.Mensagem;
        if (c.dpi == 300) {
            ErroDesenho s;
            EXPECT_FALSE(DesenhaSvg(c.texto, &s));
            EXPECT_EQ(s.Mensagem, e.Mensagem);
        }
        EXPECT_FALSE(DesenhaImagem(c.texto, c.dpi)); // no place for the reason is fine
    }
    // The limits themselves are drawn.
    EXPECT_TRUE(DesenhaImagem(std::string(255, '0'), 72));
    EXPECT_TRUE(DesenhaImagem("0", 2400));
    for (const char c : std::string("0123456789<>:")) {
        EXPECT_TRUE(cmc7::PodeDesenhar(c)) << c;
    }
}

} // namespace

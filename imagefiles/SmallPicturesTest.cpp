// Whole cheques as they circulate by e-mail and on the web: 85 to 100 dpi,
// a little askew, through JPEG, and through WebP as web pages save them.  The band is 10 pixels high among printed
// lines and handwriting, its strokes merged into the characters' outlines;
// every one must read exactly, and none wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "BandReader.h"
#include "CMC7.h"
#include "ImageFiles.h"
#include "SyntheticPictures.h"
#include "WebpWriter.h"

using namespace cmc7;

namespace {

TEST(ChequesPequenos, LidosPeloJpegEPeloWebpComoCirculam)
{
    sintetico::Aleatorio r(2026);
    const auto digitos = [&](int n) {
        std::string d;
        for (int k = 0; k < n; ++k) {
            d += static_cast<char>('0' + r.Proximo() % 10);
        }
        return d;
    };
    for (int i = 0; i < 12; ++i) {
        sintetico::Cena c;
        c.Banda = TCMC7::GeraCMC7(digitos(3), digitos(4), digitos(3), digitos(6), digitos(10), "5", "");
        c.Semente = r.Proximo();
        c.Dpi = i % 3 == 2 ? 100 : 85;
        c.DesfoqueMm = r.Entre(0.03, 0.08);
        c.Ruido = r.Entre(1, 4);
        c.RotacaoGraus = r.Entre(-3, 3);
        const int qualidade = static_cast<int>(r.Entre(60, 90));
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Dpi)) + " dpi, JPEG " + std::to_string(qualidade) + ", seed " + std::to_string(c.Semente));
        const GrayImage cheque = sintetico::Gera(c).Imagem;
        std::vector<std::uint8_t> jpeg;
        std::string erro;
        ASSERT_TRUE(CodificaJpeg(cheque.view(), qualidade, jpeg, erro)) << erro;
        const std::pair<const char*, std::vector<std::uint8_t>> arquivos[] = {
            {"JPEG", jpeg}, {"WebP 80", testes::Webp(cheque.view(), 80)}};
        for (const auto& [formato, arquivo] : arquivos) {
            SCOPED_TRACE(formato);
            GrayImage lida;
            ASSERT_EQ(LeBytesImagem(arquivo, [&](PaginaImagem&& p) { lida = std::move(p.Imagem); }), "");
            const BandaLida b = LeBandaImagem(lida.view());
            EXPECT_EQ(b.Texto, c.Banda) << MotivoLeitura(b);
            EXPECT_TRUE(b.Lida());
        }
    }
}

// Pictures made smaller by an image editor's filter (bicubic), which
// sharpens the strokes' edges and rings beside them, then through JPEG.
TEST(ChequesPequenos, ReduzidosPorUmEditor)
{
    struct Caso {
        const char* banda;
        std::uint32_t semente;
        double dpiCamera, desfoqueMm, ruido, rotacao;
        int qualidade;
    };
    const Caso casos[] = {
        // The frame first found ended two characters short of the ':' and a
        // '1' squeezed at its end read as '3'.
        {"<59269013<5972162055>932047483717:", 1577333690u, 266.283, 0.0314, 3.8073, -0.2723, 74},
    };
    for (const Caso& k : casos) {
        sintetico::Cena c;
        c.Banda = k.banda;
        c.Semente = k.semente;
        c.Dpi = 85;
        c.DpiCamera = k.dpiCamera;
        c.ComoReduz = sintetico::Reducao::Bicubica;
        c.DesfoqueMm = k.desfoqueMm;
        c.Ruido = k.ruido;
        c.RotacaoGraus = k.rotacao;
        SCOPED_TRACE(k.banda);
        std::vector<std::uint8_t> jpeg;
        std::string erro;
        ASSERT_TRUE(CodificaJpeg(sintetico::Gera(c).Imagem.view(), k.qualidade, jpeg, erro)) << erro;
        GrayImage lida;
        ASSERT_EQ(LeBytesImagem(jpeg, [&](PaginaImagem&& p) { lida = std::move(p.Imagem); }), "");
        const BandaLida b = LeBandaImagem(lida.view());
        EXPECT_EQ(b.Texto, c.Banda) << MotivoLeitura(b);
        EXPECT_TRUE(b.Lida());
    }
}

} // namespace

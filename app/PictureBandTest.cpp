// The band of a dropped picture file, without the window: bands in every
// file format read back (a bitonal scan for Group 4), several pages, a
// broken page, and files that hold no band or are no picture at all.
#include "PictureBand.h"

#include "BandDrawing.h"
#include "ImageFiles.h"
#include "SyntheticPictures.h"
#include "WebpWriter.h"
#include "Windows1252.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Both bands share the printed shape: 8, 10 and 12 digits between their separators. They differ
// only in the eighth digit, 4 against 5, so the second reads perfectly well and fails only on
// validation.
const std::string kValida = "<23728624<0480001735>946600982642:";
const std::string kDigitoErrado = "<23728625<0480001735>946600982642:";

// A folder of its own for each test, removed afterwards.
class PastaTemporaria {
public:
    PastaTemporaria()
    {
        // The counter tells apart the folders of one process, and the process id those of test
        // processes running at the same time.
        static std::atomic<int> seq{0};
        path_ = fs::temp_directory_path() / ("cmc7-picture-band-" + std::to_string(::getpid()) + "-" + std::to_string(seq++));
        fs::create_directories(path_);
    }
    ~PastaTemporaria()
    {
        // With an error code, remove_all reports a failure instead of throwing it; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string Grava(const std::string& nome, const std::vector<std::uint8_t>& bytes) const
    {
        const fs::path p = path_ / nome;
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the path is handed to a reader. Opening truncates, which lets a loop reuse
        // one file name for case after case.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    std::string Grava(const std::string& nome, const std::string& texto) const
    {
        return Grava(nome, std::vector<std::uint8_t>(texto.begin(), texto.end()));
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A drawing that fails is recorded as a test failure, and a 1x1 image stands in for it so that the
// caller never dereferences an empty optional. ASSERT_TRUE would not compile here, since it
// returns without a value.
cmc7::GrayImage Banda(const std::string& texto, double dpi = 300)
{
    cmc7::ErroDesenho erro;
    auto imagem = cmc7::DesenhaImagem(texto, dpi, &erro);
    EXPECT_TRUE(imagem.has_value()) << erro.Mensagem;
    return imagem ? std::move(*imagem) : cmc7::GrayImage(1, 1);
}

// The band as a cheque scanner's bitonal page has it: thresholded by the
// scanner from a slightly blurred scan.
cmc7::GrayImage Bitonal(const std::string& texto)
{
    cmc7::sintetico::Cena cena;
    cena.Banda = texto;
    cena.Cheque = false;
    cena.Bitonal = true;
    cena.DesfoqueMm = 0.03;
    return cmc7::sintetico::Gera(cena).Imagem;
}

enum class Formato { Png, Jpeg, TiffCinza, TiffGrupo4, Webp };

// Only the TIFF formats take the whole list; the others encode the first page and drop the rest.
// The list must not be empty, because front() is called on it.
std::vector<std::uint8_t> Codifica(const std::vector<cmc7::ImageView>& paginas, Formato formato)
{
    std::vector<std::uint8_t> bytes;
    std::string erro;
    bool ok = false;
    switch (formato) {
    case Formato::Png: ok = cmc7::CodificaPng(paginas.front(), 300, bytes, erro); break;
    case Formato::Jpeg: ok = cmc7::CodificaJpeg(paginas.front(), 90, bytes, erro); break;
    case Formato::TiffCinza: ok = cmc7::CodificaTiff(paginas, false, bytes, erro); break;
    case Formato::TiffGrupo4: ok = cmc7::CodificaTiff(paginas, true, bytes, erro); break;
    // This helper returns its bytes directly and has no error text, so success is set by hand for
    // the check below.
    case Formato::Webp:
        bytes = cmc7::testes::Webp(paginas.front(), 80);
        ok = true;
        break;
    }
    EXPECT_TRUE(ok) << erro;
    return bytes;
}

// What the window would show: the message back in Unicode, as UTF-8.
std::string NaTela(const std::string& janela)
{
    std::string utf8;
    // Takes one to three bytes for each character. U+00E3 (a with tilde) gives 0xC0|3 and
    // 0x80|0x23, that is C3 A3; the euro sign, U+20AC, gives E2 82 AC. No four-byte form is
    // needed, as Windows-1252 has no character above U+FFFF.
    for (const char32_t cp : windows1252::ToUnicode(janela)) {
        if (cp < 0x80) {
            utf8 += static_cast<char>(cp);
        } else if (cp < 0x800) {
            utf8 += static_cast<char>(0xC0 | (cp >> 6));
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (cp >> 12));
            utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return utf8;
}

struct CasoFormato {
    // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits or underscores; the file name below, with its dot, would not do.
    const char* rotulo;
    const char* nome;
    Formato formato;
    bool digitalizada = false; // a bitonal scan rather than the drawing
};
// GoogleTest finds this by argument type and prints the file name for a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const CasoFormato& caso, std::ostream* os) { *os << caso.nome; }

class CadaFormato : public ::testing::TestWithParam<CasoFormato> {};

TEST_P(CadaFormato, ABandComesBackAsPrinted)
{
    const PastaTemporaria pasta;
    for (const std::string& texto : {kValida, kDigitoErrado}) {
        const cmc7::GrayImage imagem = GetParam().digitalizada ? Bitonal(texto) : Banda(texto);
        const std::string arquivo = pasta.Grava(GetParam().nome, Codifica({imagem.view()}, GetParam().formato));
        const TBandaDaImagem lida = LeBandaDaImagem(arquivo);
        EXPECT_TRUE(lida.Encontrada) << NaTela(lida.Mensagem);
        // A wrong check digit is read as printed: the window's validation
        // is what refuses it.
        EXPECT_EQ(lida.Banda, texto);
        EXPECT_EQ(lida.Pagina, 1);
        EXPECT_TRUE(lida.Mensagem.empty());
    }
}

// The last argument builds the names, as in
// PictureBand/CadaFormato.ABandComesBackAsPrinted/TiffGroup4. That row alone sets digitalizada, so
// it alone encodes the output of Bitonal.
INSTANTIATE_TEST_SUITE_P(PictureBand, CadaFormato,
                         ::testing::Values(CasoFormato{"Png", "banda.png", Formato::Png},
                                           CasoFormato{"Jpeg", "banda.jpg", Formato::Jpeg},
                                           CasoFormato{"TiffGrey", "banda.tif", Formato::TiffCinza},
                                           CasoFormato{"TiffGroup4", "digitalizada.tif", Formato::TiffGrupo4, true},
                                           CasoFormato{"Webp", "banda.webp", Formato::Webp}),
                         [](const ::testing::TestParamInfo<CasoFormato>& caso) {
                             return std::string(caso.param.rotulo);
                         });

TEST(PictureBand, ManyPagesGiveTheFirstValidBand)
{
    const PastaTemporaria pasta;
    const cmc7::GrayImage branca(600, 200, 255);
    const cmc7::GrayImage errada = Banda(kDigitoErrado);
    const cmc7::GrayImage valida = Banda(kValida);
    struct Caso {
        const char* nome;
        std::vector<cmc7::ImageView> paginas;
        std::string banda;
        int pagina;
    };
    // In the third case page 1 is readable but invalid, so it must give way to page 2. In the
    // fourth, pages 1 and 3 hold the same band, and only the page number shows which was kept.
    const std::vector<Caso> casos = {
        {"blank page first", {branca.view(), valida.view()}, kValida, 2},
        {"a found band beats none", {branca.view(), errada.view(), branca.view()}, kDigitoErrado, 2},
        {"a valid band beats a wrong one", {errada.view(), valida.view()}, kValida, 2},
        {"the first valid one", {valida.view(), errada.view(), valida.view()}, kValida, 1},
    };
    for (const Caso& caso : casos) {
        const std::string arquivo = pasta.Grava("lote.tif", Codifica(caso.paginas, Formato::TiffCinza));
        const TBandaDaImagem lida = LeBandaDaImagem(arquivo);
        EXPECT_TRUE(lida.Encontrada) << caso.nome;
        EXPECT_EQ(lida.Banda, caso.banda) << caso.nome;
        EXPECT_EQ(lida.Pagina, caso.pagina) << caso.nome;
    }
}

TEST(PictureBand, ABrokenPageCountsUnlessAValidBandWasRead)
{
    // The second page's directory cut off at the end of the file.
    const PastaTemporaria pasta;
    const cmc7::GrayImage branca(1400, 200, 255);
    const cmc7::GrayImage valida = Banda(kValida);
    // Works on its own copy of the bytes. The file must be longer than 40 bytes, or the unsigned
    // subtraction would wrap round to a huge size.
    auto cortado = [](std::vector<std::uint8_t> bytes) {
        bytes.resize(bytes.size() - 40);
        return bytes;
    };
    // The same cut is made in both files and only the page order changes: here the valid band
    // comes before the damage, below it is on the damaged page.
    const TBandaDaImagem antes =
        LeBandaDaImagem(pasta.Grava("antes.tif", cortado(Codifica({valida.view(), branca.view()}, Formato::TiffCinza))));
    EXPECT_TRUE(antes.Encontrada) << NaTela(antes.Mensagem);
    EXPECT_EQ(antes.Banda, kValida);
    EXPECT_EQ(antes.Pagina, 1);

    // The band may be on the page that cannot be read: not "no band".
    const TBandaDaImagem depois =
        LeBandaDaImagem(pasta.Grava("depois.tif", cortado(Codifica({branca.view(), valida.view()}, Formato::TiffCinza))));
    EXPECT_FALSE(depois.Encontrada);
    // Only the opening is compared, since the reason after the colon may vary. It also tells this
    // failure from the message for a picture without a band.
    EXPECT_TRUE(NaTela(depois.Mensagem).starts_with("N\u00e3o foi poss\u00edvel ler a imagem: ")) << NaTela(depois.Mensagem);
}

TEST(PictureBand, APictureWithoutABandSaysSo)
{
    const PastaTemporaria pasta;
    const cmc7::GrayImage branca(800, 300, 255);
    // A uniform mid-grey page, with no edge anywhere, must count as a page without a band, just as
    // a white one does.
    const cmc7::GrayImage cinza(800, 300, 128);

    const TBandaDaImagem uma = LeBandaDaImagem(pasta.Grava("branca.png", Codifica({branca.view()}, Formato::Png)));
    EXPECT_FALSE(uma.Encontrada);
    EXPECT_TRUE(uma.Banda.empty());
    EXPECT_EQ(NaTela(uma.Mensagem), "Nenhuma banda CMC-7 foi encontrada na imagem.");

    const TBandaDaImagem tres = LeBandaDaImagem(
        pasta.Grava("tres.tif", Codifica({branca.view(), cinza.view(), branca.view()}, Formato::TiffCinza)));
    EXPECT_FALSE(tres.Encontrada);
    // With several pages the wording changes and gives their number, so a page left uncounted
    // would show here.
    EXPECT_EQ(NaTela(tres.Mensagem), "Nenhuma banda CMC-7 foi encontrada em nenhuma das 3 páginas da imagem.");
}

TEST(PictureBand, WhatIsNoPictureGivesAMessageForTheWindow)
{
    const PastaTemporaria pasta;
    // The temporary image lives until the end of this statement, so its view is still good while
    // Codifica reads it.
    std::vector<std::uint8_t> png = Codifica({Banda(kValida).view()}, Formato::Png);
    // The front half keeps the PNG signature, so the file still looks like a picture at its start
    // and fails for what is absent further on.
    png.resize(png.size() / 2);
    struct Caso {
        const char* nome;
        std::string arquivo;
    };
    // The text case holds the characters of a valid band under a .png name: neither the extension
    // nor the text may pass for a picture.
    const std::vector<Caso> casos = {
        {"missing", (pasta.path() / "nao-existe.png").string()},
        {"a folder", pasta.path().string()},
        {"empty", pasta.Grava("vazio.png", std::string())},
        {"text", pasta.Grava("banda.png", kValida + "\n")},
        {"truncated PNG", pasta.Grava("cortada.png", png)},
    };
    for (const Caso& caso : casos) {
        const TBandaDaImagem lida = LeBandaDaImagem(caso.arquivo);
        EXPECT_FALSE(lida.Encontrada) << caso.nome;
        EXPECT_TRUE(lida.Banda.empty()) << caso.nome;
        const std::string tela = NaTela(lida.Mensagem);
        // Portuguese, and in the window's code page: no UTF-8 bytes shown as
        // two characters each.
        EXPECT_TRUE(tela.starts_with("N\u00e3o foi poss\u00edvel ler a imagem: ")) << caso.nome << ": " << tela;
        // Were the UTF-8 bytes C3 A3 left in the message, Windows-1252 would show C3 as a capital
        // A with tilde, which is what this looks for.
        EXPECT_EQ(tela.find("\u00c3"), std::string::npos) << caso.nome << ": " << tela;
        // Catches a doubled full stop, as when a reason that already ends in one is put into a
        // sentence adding its own. An ellipsis written as dots would fail here too.
        EXPECT_EQ(tela.find(".."), std::string::npos) << caso.nome << ": " << tela;
    }
}

} // namespace

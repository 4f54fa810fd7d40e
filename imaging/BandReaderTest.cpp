#include "BandReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "BandDrawing.h"
#include "ReaderParts.h"
#include "SyntheticPictures.h"

namespace {

using cmc7::BandaLida;
using cmc7::LeBandaImagem;
using cmc7::MotivoLeitura;
using cmc7::sintetico::Cena;
using cmc7::sintetico::Gera;

const std::string Banda = "<23728624<0480001735>900009826421:";

// Each character as drawn or '?': none given wrong.
void SoCertasOuIncertas(const std::string& lido, const std::string& verdade)
{
    ASSERT_EQ(lido.size(), verdade.size()) << lido;
    for (std::size_t i = 0; i < verdade.size(); ++i) {
        EXPECT_TRUE(lido[i] == verdade[i] || lido[i] == '?') << "position " << i + 1 << ": " << lido;
    }
}

// Read, or rejected: never a valid band with another text.
void NuncaErrada(const BandaLida& b, const std::string& verdade)
{
    if (b.Lida()) {
        EXPECT_EQ(b.Texto, verdade);
    }
}

TEST(Reader, EveryCharacterDrawnAt200To600Dpi)
{
    // Every printed character, in a band and around the symbols.
    for (const std::string& texto : {std::string("<0123456789>:"), std::string("::>>9876543210<<"), Banda}) {
        for (const double dpi : {200.0, 250.0, 300.0, 400.0, 600.0}) {
            SCOPED_TRACE(texto + " at " + std::to_string(dpi));
            const std::optional<cmc7::GrayImage> img = cmc7::DesenhaImagem(texto, dpi);
            ASSERT_TRUE(img);
            const BandaLida b = LeBandaImagem(img->view());
            EXPECT_TRUE(b.Encontrada);
            EXPECT_EQ(b.Texto, texto);
            EXPECT_TRUE(b.Incertas.empty());
            ASSERT_EQ(b.Confiancas.size(), texto.size());
            for (const float c : b.Confiancas) {
                EXPECT_GE(c, 0.5f);
                EXPECT_LE(c, 1.0f);
            }
            EXPECT_EQ(b.Lida(), texto == Banda);
        }
    }
}

TEST(Reader, BitonalDrawingsNeverGiveAWrongCharacter)
{
    // Thresholded as a Group 4 scan: each stroke one or two pixels wide.
    // A symbol read as another symbol would pass the check digits, so
    // only the confidence keeps it out.
    for (const double dpi : {200.0, 250.0, 300.0, 350.0, 400.0, 600.0}) {
        SCOPED_TRACE(dpi);
        std::optional<cmc7::GrayImage> img = cmc7::DesenhaImagem(Banda, dpi);
        ASSERT_TRUE(img);
        for (std::uint8_t& v : img->pixels) {
            v = v < 128 ? 0 : 255;
        }
        const BandaLida b = LeBandaImagem(img->view());
        SoCertasOuIncertas(b.Texto, Banda);
        if (dpi == 200.0 || dpi == 300.0 || dpi == 600.0) {
            EXPECT_TRUE(b.Lida()) << b.Texto;
        }
    }
}

TEST(Reader, BitonalScansKeepTheBandsEndsAndNoWrongCharacter)
{
    // At 200 dpi thresholded as a Group 4 scan: strokes a pixel wide, some
    // characters broken into pieces across their cuts, whole stretches of
    // the band with their tops cut away.
    // - A cheque whose pitch was once taken a tenth long, losing the ':'.
    // - Two where the outline alone, sure of another character, may
    //   override strokes that lean to the right one without taking it: a
    //   '5' leaning at 0.45 to be read as '4', and a '6' read so in all
    //   six slices, once given as '0'.
    // - A band alone whose top edge was once fitted along the cut tops of
    //   its last characters, the band taken half as tall there: their
    //   outlines misread, the ':' taken for a '<'.
    // - Three bands alone where over a stretch near one end the walk
    //   across the band stopped at a cut through its characters, so the
    //   edges fitted to all the pieces came out tilted: characters lost,
    //   or no band found.  Edges fitted to what most pieces agree on read
    //   them.
    struct Caso {
        std::uint32_t semente;
        double rotacao;
        std::string banda;
        bool cheque;
        bool lida; // must read, not only never wrong
    };
    const Caso casos[] = {
        {2739869413u, -0.28405845165252686, "<24163014<4664713365>643821656287:", true, false},
        {3125730215u, -1.3480753898620605, "<75190822<7225874225>798879268054:", true, false},
        {4270087390u, 2.0371785163879395, "<29112860<2139591735>936632180661:", true, false},
        {3790111342u, 1.6174095869064331, "<65344607<3574905665>852432300532:", false, true},
        {2887527454u, -2.3817551136016846, "<07140230<8294572165>959301940991:", false, true},
        {2810851694u, 2.0002176761627197, "<34325888<7853132805>632301525773:", false, true},
        {3213066103u, 2.1990162134170532, "<92238711<7166661345>631823392217:", false, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.banda);
        Cena c;
        c.Banda = caso.banda;
        c.Semente = caso.semente;
        c.Cheque = caso.cheque;
        c.Dpi = 200;
        c.Bitonal = true;
        c.DesfoqueMm = 0.03;
        c.RotacaoGraus = caso.rotacao;
        const BandaLida b = LeBandaImagem(Gera(c).Imagem.view());
        if (caso.lida) {
            EXPECT_TRUE(b.Lida()) << b.Texto << ": " << MotivoLeitura(b);
        }
        SoCertasOuIncertas(b.Texto, caso.banda);
        EXPECT_TRUE(!b.Texto.empty() && b.Texto.front() == '<' && b.Texto.back() == ':') << b.Texto;
    }
}

struct Degradacao {
    const char* nome;
    void (*prepara)(Cena&);
};

TEST(Reader, ReadsThroughDegradations)
{
    const std::vector<Degradacao> casos = {
        {"blur 0.05 mm", [](Cena& c) { c.DesfoqueMm = 0.05; }},
        {"blur 0.08 mm", [](Cena& c) { c.DesfoqueMm = 0.08; }},
        {"noise", [](Cena& c) { c.Ruido = 15; }},
        {"rotation +8", [](Cena& c) { c.RotacaoGraus = 8; }},
        {"rotation -10", [](Cena& c) { c.RotacaoGraus = -10; }},
        {"upside down", [](Cena& c) { c.RotacaoGraus = 180; }},
        {"upside down, skewed", [](Cena& c) { c.RotacaoGraus = 174; }},
        {"turned 90", [](Cena& c) { c.RotacaoGraus = 90; }},
        {"turned 270", [](Cena& c) { c.RotacaoGraus = 270; }},
        {"perspective", [](Cena& c) { c.Perspectiva = 0.15; c.RotacaoGraus = 4; }},
        {"uneven light", [](Cena& c) { c.Luz = 0.6; }},
        {"broken or shortened strokes", [](Cena& c) { c.TracosQuebrados = 0.3; }},
        {"patterned background", [](Cena& c) { c.Fundo = true; }},
        {"pen line across the band", [](Cena& c) { c.LinhaCaneta = true; }},
        {"200 dpi", [](Cena& c) { c.Dpi = 200; }},
        {"200 dpi bitonal", [](Cena& c) { c.Dpi = 200; c.Bitonal = true; c.DesfoqueMm = 0.03; }},
        {"600 dpi", [](Cena& c) { c.Dpi = 600; }},
        // Pictures as they circulate: strokes merged, only the outlines left.
        {"150 dpi", [](Cena& c) { c.Dpi = 150; c.DesfoqueMm = 0.05; }},
        {"100 dpi", [](Cena& c) { c.Dpi = 100; c.DesfoqueMm = 0.05; }},
        // A phone's picture made smaller by sampling, not averaging: strokes
        // kept sharp, some dropped and some doubled.
        {"100 dpi, sampled from 400", [](Cena& c) { c.Dpi = 100; c.DpiCamera = 400; c.DesfoqueMm = 0.06; c.ComoReduz = cmc7::sintetico::Reducao::Vizinho; }},
        {"120 dpi, sampled from 330", [](Cena& c) { c.Dpi = 120; c.DpiCamera = 330; c.DesfoqueMm = 0.06; c.ComoReduz = cmc7::sintetico::Reducao::Bilinear; }},
        // Printed without the blank positions.
        {"no blank positions", [](Cena& c) { c.Brancos = false; }},
    };
    for (const Degradacao& d : casos) {
        SCOPED_TRACE(d.nome);
        Cena c;
        c.Cheque = false;
        c.Ruido = 3;
        c.Semente = 7;
        d.prepara(c);
        const BandaLida b = LeBandaImagem(Gera(c).Imagem.view());
        EXPECT_TRUE(b.Lida()) << b.Texto << ": " << MotivoLeitura(b);
        EXPECT_EQ(b.Texto, Banda);
        EXPECT_EQ(MotivoLeitura(b), "");
    }
}

TEST(Reader, ReadsPastAPenLineAcrossTheBand)
{
    // Whole cheques with a pen line drawn along the band, crossing its
    // characters: marks off the character pitch, strokes dimmed in some of
    // their rows, outlines spoilt where it runs through them.  Each of
    // these once lost a group or a character.  Nine each lost one
    // character (a symbol, a digit beside a blank) whose strokes' profiles
    // the line spoilt, or whose outline grid it made unsure: the outline
    // the strokes themselves show, the rows the line crosses left out,
    // reads them.  In the next three, a thick line along the band's edge
    // was taken for the edge, the band found a third thinner at one end.
    // In the last, the line runs along the band's middle from end to end:
    // the piece of the band the search found was bent by it, its way off
    // by 1.6 degrees, and the band was not found.
    const std::vector<std::pair<std::uint32_t, std::string>> cheques = {
        {3353608599u, "<22129821<6611387905>995188428247:"}, {2296261475u, "<18218976<8201388015>499459390417:"},
        {3232538307u, "<26745075<4368049795>527661698525:"}, {4041686090u, "<59819728<0843361315>258299713394:"},
        {4166669110u, "<15727959<0865918725>188106997203:"}, {1998514420u, "<42178055<3372754695>353741611494:"},
        {1578797105u, "<81843827<5999879405>322682084458:"}, {655098683u, "<59750190<6874479945>039542558067:"},
        {605770990u, "<50484986<5150947155>935232497731:"}, {4125237091u, "<18111506<1824237835>098175530389:"},
        {451156073u, "<29041615<5832824825>393401296251:"}, {3128341602u, "<39089188<3044917325>041538839063:"},
        {911481734u, "<56179979<5222860795>136414972129:"}, {2328547595u, "<41798894<9045198455>361232756959:"},
        {2352823231u, "<43852234<6377883295>550641103440:"}, {583572786u, "<39171092<6086293895>559249651213:"},
        {3046041548u, "<28982566<6987534835>940147199372:"}, {3923762918u, "<30646978<0928487395>058976492197:"},
        {595708912u, "<00371458<6764458945>070317595471:"}, {1617011771u, "<69129124<3229019485>031804800352:"},
        {392864620u, "<01625523<3449518155>483611393717:"}, {1353954677u, "<10026853<2557492325>495038959656:"},
        {1947929803u, "<97389301<6091788665>842894642828:"},
    };
    for (const auto& [semente, banda] : cheques) {
        SCOPED_TRACE(banda);
        Cena c;
        c.Banda = banda;
        c.Semente = semente;
        c.LinhaCaneta = true;
        c.Ruido = 3;
        const BandaLida b = LeBandaImagem(Gera(c).Imagem.view());
        EXPECT_TRUE(b.Lida()) << b.Texto << ": " << MotivoLeitura(b);
        EXPECT_EQ(b.Texto, banda);
    }
    // A '7' whose strokes, above and below a thick line, read '5' with full
    // confidence: the outline they show is no '5', and the character stays
    // uncertain rather than wrong.
    Cena c;
    c.Banda = "<45727799<6720414645>924445994320:";
    c.Semente = 3367707569u;
    c.LinhaCaneta = true;
    c.Ruido = 3;
    SoCertasOuIncertas(LeBandaImagem(Gera(c).Imagem.view()).Texto, c.Banda);
}

TEST(Reader, FindsTheBandOnAWholeChequeAndTellsItsCorners)
{
    // Printed lines and handwriting above, any position; the corners come
    // in the band's reading order whatever the picture's orientation.
    const std::pair<double, std::uint32_t> casos[] = {{0.0, 1u}, {3.0, 2u}, {180.0, 1u}, {90.0, 2u}, {270.0, 1u}};
    for (const auto& [rotacao, semente] : casos) {
        {
            SCOPED_TRACE("rotation " + std::to_string(rotacao) + ", seed " + std::to_string(semente));
            Cena c;
            c.Banda = semente == 1 ? Banda : TCMC7::GeraCMC7("001", "0001", "018", "000001", "0000123456", "5", "");
            c.RotacaoGraus = rotacao;
            c.Semente = semente;
            c.Fundo = semente == 2;
            const cmc7::sintetico::Figura f = Gera(c);
            const BandaLida b = LeBandaImagem(f.Imagem.view());
            EXPECT_TRUE(b.Lida()) << b.Texto << ": " << MotivoLeitura(b);
            EXPECT_EQ(b.Texto, c.Banda);
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_NEAR(b.Cantos[i].x, f.Cantos[i].x, 4.0) << "corner " << i;
                EXPECT_NEAR(b.Cantos[i].y, f.Cantos[i].y, 4.0) << "corner " << i;
            }
        }
    }
}

TEST(Reader, ASmudgedCharacterIsUncertainNeverAnotherDigit)
{
    for (const int borrado : {4, 13, 25}) {
        SCOPED_TRACE(borrado);
        Cena c;
        c.Cheque = false;
        c.Borrado = borrado;
        const BandaLida b = LeBandaImagem(Gera(c).Imagem.view());
        ASSERT_TRUE(b.Encontrada);
        ASSERT_EQ(b.Texto.size(), Banda.size());
        EXPECT_FALSE(b.Lida());
        for (std::size_t i = 0; i < b.Texto.size(); ++i) {
            if (static_cast<int>(i) == borrado) {
                EXPECT_EQ(b.Texto[i], '?');
            } else if (b.Texto[i] != '?') {
                EXPECT_EQ(b.Texto[i], Banda[i]) << "position " << i + 1;
            }
        }
        EXPECT_NE(std::find(b.Incertas.begin(), b.Incertas.end(), borrado + 1), b.Incertas.end());
        EXPECT_LT(b.Confiancas[static_cast<std::size_t>(borrado)], 0.5f);
        EXPECT_NE(MotivoLeitura(b).find(std::to_string(borrado + 1)), std::string::npos) << MotivoLeitura(b);
    }
}

TEST(Reader, ABlankIsNoCharacterButAMissingDigitIsUncertain)
{
    // The two blank positions a cheque prints beside '<' and '>' are left
    // out of the text; a digit not printed between two digits is '?'.
    Cena c;
    c.Cheque = false;
    c.Brancos = false;
    c.Banda = "<23728624< 0480001735> 9000098 6421:";
    for (const double dpi : {300.0, 120.0}) {
        SCOPED_TRACE(dpi);
        c.Dpi = dpi;
        const BandaLida b = LeBandaImagem(Gera(c).Imagem.view());
        EXPECT_EQ(b.Texto, "<23728624<0480001735>9000098?6421:");
        EXPECT_EQ(MotivoLeitura(b), "caractere incerto na posição 29");
    }
}

TEST(Reader, NothingBeyondTheBandsFrameIsTheBands)
{
    // A mark read as a character right before the opening '<' or after the
    // closing ':' (the paper's edge, a stamp) is no part of the band.
    cmc7::OpcoesDesenho semBrancos;
    semBrancos.Brancos = false;
    for (const std::string& impressa : {Banda + "9", "5" + Banda, "7" + Banda + "0"}) {
        SCOPED_TRACE(impressa);
        const auto img = cmc7::DesenhaImagem(impressa, 300, semBrancos);
        ASSERT_TRUE(img.has_value());
        const BandaLida b = LeBandaImagem(img->view());
        EXPECT_TRUE(b.Lida()) << MotivoLeitura(b);
        EXPECT_EQ(b.Texto, Banda);
    }
}

TEST(Reader, OnCameraFramesTheBandIsTheFirstLineTried)
{
    // Handwriting and printed lines above the band are larger than it, but
    // its blocks are denser with strokes: a frame reads its band first, at
    // the cost of one line.
    cmc7::sintetico::Aleatorio r(77);
    for (int i = 0; i < 12; ++i) {
        const Cena c = cmc7::sintetico::QuadroDeCamera(r, Banda);
        SCOPED_TRACE(std::to_string(i) + " seed " + std::to_string(c.Semente));
        const cmc7::sintetico::Figura f = Gera(c);
        const std::vector<cmc7::leitor::Candidato> linhas = cmc7::leitor::ProcuraCandidatos(f.Imagem.view(), 10);
        ASSERT_FALSE(linhas.empty());
        EXPECT_EQ(cmc7::leitor::DecodificaLinha(f.Imagem.view(), linhas.front()).Texto, Banda);
    }
}

TEST(Reader, CameraFramesWithAPenLineAlongTheBandAreRead)
{
    // A pen line on the cheque stays in every frame: frames where the first
    // fitted frame of the band loses its opening characters under the line
    // are read by the strongest line's second look.
    struct Quadro {
        double dpi, rotacao, perspectiva, luz, ruido, desfoque;
        std::uint32_t semente;
    };
    const Quadro quadros[] = {
        {186.42960667610168, 4.7195947170257568, 0.076105732917785648, 0.39493362903594975, 4.8040961027145386, 0.029092500209808352, 2827471658u},
        {215.28380393981934, -4.7533303499221802, 0.045128674507141114, 0.034370017051696782, 4.84093177318573, 0.023963158130645749, 3216850344u},
    };
    for (const Quadro& q : quadros) {
        SCOPED_TRACE(q.semente);
        Cena c;
        c.Largura = 1280, c.Altura = 720, c.Dpi = q.dpi, c.RotacaoGraus = q.rotacao, c.Perspectiva = q.perspectiva;
        c.Luz = q.luz, c.Ruido = q.ruido, c.DesfoqueMm = q.desfoque, c.Semente = q.semente;
        c.LinhaCaneta = true;
        const BandaLida b = LeBandaImagem(Gera(c).Imagem.view(), BandaLida{});
        EXPECT_TRUE(b.Lida()) << b.Texto << ": " << MotivoLeitura(b);
        EXPECT_EQ(b.Texto, Banda);
    }
}

TEST(Reader, FramesOfAStreamAreReadNearThePreviousBand)
{
    // The band moves a little between frames; then it leaves the view, and
    // the previous place must not invent it.
    Cena c;
    c.Largura = 1280, c.Altura = 720, c.Dpi = 200, c.RotacaoGraus = 2, c.Ruido = 3;
    const BandaLida primeira = LeBandaImagem(Gera(c).Imagem.view());
    ASSERT_TRUE(primeira.Lida()) << MotivoLeitura(primeira);
    c.RotacaoGraus = 4, c.Semente = 2;
    const cmc7::sintetico::Figura movida = Gera(c);
    const BandaLida segunda = LeBandaImagem(movida.Imagem.view(), primeira);
    EXPECT_TRUE(segunda.Lida()) << MotivoLeitura(segunda);
    EXPECT_EQ(segunda.Texto, Banda);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(segunda.Cantos[i].x, movida.Cantos[i].x, 6);
        EXPECT_NEAR(segunda.Cantos[i].y, movida.Cantos[i].y, 6);
    }
    const cmc7::GrayImage vazia(1280, 720, 200);
    EXPECT_FALSE(LeBandaImagem(vazia.view(), segunda).Encontrada);
    EXPECT_EQ(LeBandaImagem(cmc7::ImageView(), segunda).Texto, "");
}

TEST(Reader, ACameraFrameDecodesOnlyLinesThatCanHoldAWholeBand)
{
    // At 400 dpi a 1280-pixel frame holds two thirds of the band: a still
    // picture shows the piece found, with what is missing; a camera frame
    // leaves it for a later frame that holds the band whole.
    Cena c;
    c.Cheque = false, c.Dpi = 400, c.Largura = 1280, c.Altura = 720, c.Ruido = 3;
    const cmc7::sintetico::Figura f = Gera(c);
    const BandaLida foto = LeBandaImagem(f.Imagem.view());
    EXPECT_TRUE(foto.Encontrada);
    EXPECT_FALSE(foto.Lida());
    const BandaLida quadro = LeBandaImagem(f.Imagem.view(), BandaLida{});
    EXPECT_FALSE(quadro.Encontrada) << quadro.Texto;
    EXPECT_EQ(MotivoLeitura(quadro), "banda não encontrada");
}

TEST(Reader, AWrongCheckDigitIsReadAsPrintedAndNamed)
{
    // 09 swapped for 90: modulus 10 still passes, so the band is valid as
    // read; a changed check digit is read as printed, never rebuilt.
    struct Caso {
        std::string texto;
        bool valida;
        std::string motivo;
    };
    const std::vector<Caso> casos = {
        {"<23728624<0480001735>900009826421:", true, ""},
        {"<23728625<0480001735>900009826421:", false, "dígito verificador da posição 8 é 5, deveria ser 4"},
        {"<23728624<0480001735>900009826428:", false, "dígito verificador da posição 30 é 8, deveria ser 1"},
        {"<2372862<0480001735>900009826421:", false, "29 dígitos lidos, esperados 30"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.texto);
        const std::optional<cmc7::GrayImage> img = cmc7::DesenhaImagem(k.texto, 300);
        ASSERT_TRUE(img);
        const BandaLida b = LeBandaImagem(img->view());
        EXPECT_EQ(b.Texto, k.texto);
        EXPECT_EQ(b.Lida(), k.valida);
        EXPECT_EQ(MotivoLeitura(b), k.motivo);
    }
}

TEST(Reader, BadPicturesSayNotFound)
{
    std::vector<std::uint8_t> ruido(300 * 200);
    cmc7::sintetico::Aleatorio r(5);
    for (std::uint8_t& v : ruido) {
        v = static_cast<std::uint8_t>(r.Proximo());
    }
    const std::vector<std::uint8_t> branco(300 * 200, 255), preto(300 * 200, 0);
    // Vertical stripes at a single pitch: strokes, but no code.
    std::vector<std::uint8_t> listras(600 * 100);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 600; ++x) {
            listras[static_cast<std::size_t>(y * 600 + x)] = (x / 2) % 2 == 0 ? 0 : 255;
        }
    }
    const std::uint8_t um = 0;
    struct Caso {
        const char* nome;
        cmc7::ImageView view;
    };
    const std::vector<Caso> casos = {
        {"empty", cmc7::ImageView()},
        {"null pixels", cmc7::ImageView(nullptr, 10, 10)},
        {"negative size", cmc7::ImageView(branco.data(), -5, 10)},
        {"stride below width", cmc7::ImageView(branco.data(), 300, 100, 200)},
        {"1x1", cmc7::ImageView(&um, 1, 1)},
        {"white", cmc7::ImageView(branco.data(), 300, 200)},
        {"black", cmc7::ImageView(preto.data(), 300, 200)},
        {"noise", cmc7::ImageView(ruido.data(), 300, 200)},
        {"one row", cmc7::ImageView(ruido.data(), 60000, 1)},
        {"one column", cmc7::ImageView(ruido.data(), 1, 60000)},
        {"stripes", cmc7::ImageView(listras.data(), 600, 100)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const BandaLida b = LeBandaImagem(c.view);
        EXPECT_FALSE(b.Lida());
        EXPECT_FALSE(b.Encontrada);
        EXPECT_TRUE(b.Texto.empty());
        EXPECT_EQ(MotivoLeitura(b), "banda não encontrada");
    }
}

TEST(Reader, ReadsRowsWithPaddingBetweenThem)
{
    // A stride wider than the picture: what lies between rows is not seen.
    const std::optional<cmc7::GrayImage> img = cmc7::DesenhaImagem(Banda, 300);
    ASSERT_TRUE(img);
    const int stride = img->width + 37;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stride * img->height), 0);
    for (int y = 0; y < img->height; ++y) {
        std::copy(img->pixels.begin() + y * img->width, img->pixels.begin() + (y + 1) * img->width,
                  buffer.begin() + y * stride);
    }
    const BandaLida b = LeBandaImagem(cmc7::ImageView(buffer.data(), img->width, img->height, stride));
    EXPECT_TRUE(b.Lida()) << MotivoLeitura(b);
    EXPECT_EQ(b.Texto, Banda);
}

TEST(Reader, ReasonsNameTheUncertainPlaces)
{
    BandaLida b;
    b.Encontrada = true;
    b.Texto = Banda;
    b.Leitura = TCMC7::LeBanda(Banda);
    b.Incertas = {5};
    EXPECT_EQ(MotivoLeitura(b), "caractere incerto na posição 5");
    b.Incertas = {5, 12};
    EXPECT_EQ(MotivoLeitura(b), "caracteres incertos nas posições 5, 12");
    b.Incertas.clear();
    EXPECT_EQ(MotivoLeitura(b), "");

    // Every digit right, a symbol read as another: not a band as printed.
    std::string simbolo(Banda);
    simbolo[simbolo.find('>')] = ':';
    b.Texto = simbolo;
    b.Leitura = TCMC7::LeBanda(simbolo);
    ASSERT_TRUE(b.Leitura.Valida);
    EXPECT_FALSE(b.Lida());
    EXPECT_EQ(MotivoLeitura(b),
              "os símbolos não estão nos lugares da banda impressa (<8 dígitos<10 dígitos>12 dígitos:)");
}

TEST(Reader, ReadsPicturesMadeSmallerBySampling)
{
    // Web and messaging copies of a phone's picture, made smaller by
    // taking the nearest pixel or the four around rather than averaging:
    // strokes drop out or double.  Read from 100 dpi; at 85 dpi some
    // characters may be uncertain, never another.
    cmc7::sintetico::Aleatorio r(2024);
    for (int i = 0; i < 16; ++i) {
        Cena c;
        c.Cheque = i % 4 == 0;
        c.Semente = r.Proximo();
        c.Dpi = i < 8 ? r.Entre(100, 150) : 85;
        c.DpiCamera = r.Entre(250, 450);
        c.ComoReduz = i % 2 == 0 ? cmc7::sintetico::Reducao::Vizinho : cmc7::sintetico::Reducao::Bilinear;
        c.DesfoqueMm = r.Entre(0.04, 0.09);
        c.Ruido = 3;
        c.RotacaoGraus = r.Entre(-3, 3);
        SCOPED_TRACE(std::to_string(i) + ": " + std::to_string(c.Dpi) + " dpi from " + std::to_string(c.DpiCamera));
        const cmc7::sintetico::Figura f = Gera(c);
        const BandaLida b = LeBandaImagem(f.Imagem.view());
        if (c.Dpi >= 100) {
            EXPECT_EQ(b.Texto, c.Banda) << MotivoLeitura(b);
            // The corners as drawn, carried through the reduction.
            for (std::size_t k = 0; k < 4 && b.Lida(); ++k) {
                EXPECT_NEAR(b.Cantos[k].x, f.Cantos[k].x, 2.0) << "corner " << k;
                EXPECT_NEAR(b.Cantos[k].y, f.Cantos[k].y, 2.0) << "corner " << k;
            }
        } else if (b.Texto.size() == c.Banda.size()) {
            SoCertasOuIncertas(b.Texto, c.Banda);
        }
        NuncaErrada(b, c.Banda);
    }
}

TEST(Reader, NoWrongBandAcrossGeneratedCheques)
{
    // Hard cases past the targets: whatever is not read must be rejected.
    cmc7::sintetico::Aleatorio r(99);
    for (int i = 0; i < 12; ++i) {
        Cena c;
        c.Cheque = i % 6 == 0;
        c.Semente = r.Proximo();
        c.Dpi = r.Entre(150, 260);
        c.DesfoqueMm = r.Entre(0.0, 0.14);
        c.Ruido = r.Entre(0, 20);
        c.RotacaoGraus = r.Entre(-10, 10) + 90.0 * (r.Proximo() % 4);
        c.TracosQuebrados = r.Entre(0, 0.5);
        c.LinhaCaneta = r.Uniforme() < 0.3;
        c.Perspectiva = r.Entre(0, 0.2);
        SCOPED_TRACE(std::to_string(i) + " seed " + std::to_string(c.Semente));
        NuncaErrada(LeBandaImagem(Gera(c).Imagem.view()), c.Banda);
    }
}

} // namespace

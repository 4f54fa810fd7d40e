// The reader's accuracy over a generated degradation matrix, and its speed
// on a 300-dpi cheque and a 12-megapixel photo.
//
//   cmc7_reader_bench [PICTURES_PER_ROW] [SEED] [ROWS_CONTAINING]
//   cmc7_reader_bench --velocidade [RUNS]
//   cmc7_reader_bench --memoria FILE.pgm
//
// CMC7_BENCH_VERBOSE=1 names each picture not read exactly; CMC7_BENCH_SALVA=DIR
// also writes it there as PGM (with --velocidade, every camera frame).
//
// Each row draws PICTURES_PER_ROW cheques with random valid bands under
// one kind of degradation (random within the row's range), reads them, and
// counts exact reads, rejections (not read, or characters uncertain) and
// wrong bands (read as valid with a text other than the one drawn).  Also
// counts confident characters that are wrong, the finer sign of trouble.
// Prints a Markdown table.  Rows that go through a JPEG or Group 4 TIFF
// file are there when the picture file library is built.
//
// --velocidade: milliseconds of one core per picture (the median of RUNS),
// decoding the file included: a 300-dpi cheque as PNG and a 12-megapixel
// photo as JPEG.
// --memoria: the reader's peak memory on a PGM picture, beyond the decoded
// picture, in bytes per pixel.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

#ifdef CMC7_BENCH_ARQUIVOS
#include "ImageFiles.h"
#endif

#include "BandReader.h"
#include "CharacterScore.h"
#include "CMC7.h"
#include "SyntheticPictures.h"

namespace {

using cmc7::sintetico::Aleatorio;
// A scene and the file it goes through.
struct Cena : cmc7::sintetico::Cena {
    int Jpeg = 0;        // JPEG quality, 0 for none
    bool Grupo4 = false; // bitonal Group 4 TIFF
};

std::string Digitos(Aleatorio& r, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += static_cast<char>('0' + r.Proximo() % 10);
    }
    return s;
}

std::string BandaAleatoria(Aleatorio& r)
{
    return TCMC7::GeraCMC7(Digitos(r, 3), Digitos(r, 4), Digitos(r, 3), Digitos(r, 6), Digitos(r, 10), "5", "");
}

struct Linha {
    const char* nome;
    std::function<void(Cena&, Aleatorio&)> prepara;
};

double Quarto(Aleatorio& r) { return 90.0 * static_cast<double>(r.Proximo() % 4); }

// A small picture: a resolution in the range, a little blur and noise,
// a small tilt, through JPEG where the file library is built.
void Pequena(Cena& c, Aleatorio& r, double de, double ate)
{
    c.Dpi = r.Entre(de, ate);
    c.DesfoqueMm = r.Entre(0.03, 0.08);
    c.Ruido = r.Entre(1, 4);
    c.RotacaoGraus = r.Entre(-3, 3);
    c.Jpeg = 60 + static_cast<int>(r.Proximo() % 31);
}

void Amostrada(Cena& c, Aleatorio& r, double de, double ate)
{
    Pequena(c, r, de, ate);
    c.DpiCamera = r.Entre(250, 450);
    c.DesfoqueMm = r.Entre(0.04, 0.09);
    c.ComoReduz = r.Uniforme() < 0.5 ? cmc7::sintetico::Reducao::Vizinho : cmc7::sintetico::Reducao::Bilinear;
}

void Filtrada(Cena& c, Aleatorio& r, double de, double ate)
{
    Pequena(c, r, de, ate);
    c.DpiCamera = r.Entre(200, 450);
    c.DesfoqueMm = r.Entre(0.03, 0.08);
    c.ComoReduz = r.Uniforme() < 0.5 ? cmc7::sintetico::Reducao::Bicubica : cmc7::sintetico::Reducao::Lanczos;
}

#ifdef CMC7_BENCH_ARQUIVOS
// The picture after a trip through a file: encoded, then decoded as any
// file the tool reads.
cmc7::GrayImage PeloArquivo(const cmc7::GrayImage& img, int jpeg)
{
    std::vector<std::uint8_t> bytes;
    std::string erro;
    const cmc7::ImageView v = img.view();
    const bool ok = jpeg > 0 ? cmc7::CodificaJpeg(v, jpeg, bytes, erro)
                             : cmc7::CodificaTiff(std::span<const cmc7::ImageView>(&v, 1), true, bytes, erro);
    cmc7::GrayImage saida;
    if (ok) {
        (void)cmc7::LeBytesImagem(bytes, [&](cmc7::PaginaImagem&& p) { saida = std::move(p.Imagem); });
    }
    return saida;
}
#endif

double Cpu() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

long PicoKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int Memoria(const char* caminho)
{
    std::FILE* f = std::fopen(caminho, "rb");
    int w = 0, h = 0, maximo = 0;
    if (f == nullptr || std::fscanf(f, "P5 %d %d %d", &w, &h, &maximo) != 3 || w <= 0 || h <= 0 || std::fgetc(f) == EOF) {
        std::fprintf(stderr, "cmc7_reader_bench: %s não é um PGM binário\n", caminho);
        return 2;
    }
    cmc7::GrayImage img(w, h);
    const bool lido = std::fread(img.pixels.data(), 1, img.pixels.size(), f) == img.pixels.size();
    std::fclose(f);
    if (!lido) {
        std::fprintf(stderr, "cmc7_reader_bench: %s está truncado\n", caminho);
        return 2;
    }
    const double antes = static_cast<double>(PicoKb());
    const cmc7::BandaLida b = cmc7::LeBandaImagem(img.view());
    const double depois = static_cast<double>(PicoKb());
    const double pixels = static_cast<double>(w) * h;
    std::printf("%d x %d: %s; pico além da imagem: %.1f MB, %.2f bytes por pixel\n", w, h,
                b.Lida() ? b.Texto.c_str() : cmc7::MotivoLeitura(b).c_str(), (depois - antes) / 1024.0,
                (depois - antes) * 1024.0 / pixels);
    return 0;
}

// Speed over varied pictures, never one: 20 cheques at 300 dpi drawn
// independently (guilloche or not, printed text and handwriting above,
// tilted, noisy), through PNG; 20 camera frames of 1280 x 720 (180 to 230
// dpi, tilted, in perspective, uneven light), and each frame's next one (the
// band moved a little) read near the previous band.  Each picture is read
// three times and its fastest time kept; the table gives the median and
// the slowest over the pictures, and how many were read.
int VelocidadeVariada()
{
    Aleatorio r(77);
    std::vector<double> cheques, quadros, seguintes, vazios;
    int chequesLidos = 0, quadrosLidos = 0, seguintesLidos = 0, vaziosLidos = 0;
    const auto melhorDe3 = [](const auto& ler) {
        double melhor = 1e300;
        for (int i = 0; i < 3; ++i) {
            const double t0 = Cpu();
            ler();
            melhor = std::min(melhor, Cpu() - t0);
        }
        return melhor;
    };
    for (int i = 0; i < 20; ++i) {
        Cena c;
        c.Banda = BandaAleatoria(r);
        c.Dpi = 300, c.Largura = 2070, c.Altura = 945;
        c.Fundo = r.Uniforme() < 0.5;
        c.RotacaoGraus = r.Entre(-3, 3);
        c.Ruido = r.Entre(1, 4);
        c.Semente = r.Proximo();
        const cmc7::sintetico::Figura f = cmc7::sintetico::Gera(c);
        bool lida = false;
#ifdef CMC7_BENCH_ARQUIVOS
        std::vector<std::uint8_t> bytes;
        std::string erro;
        (void)cmc7::CodificaPng(f.Imagem.view(), 300, bytes, erro);
        cheques.push_back(melhorDe3([&] {
            cmc7::GrayImage img;
            (void)cmc7::LeBytesImagem(bytes, [&](cmc7::PaginaImagem&& p) { img = std::move(p.Imagem); });
            lida = cmc7::LeBandaImagem(img.view()).Lida();
        }));
#else
        cheques.push_back(melhorDe3([&] { lida = cmc7::LeBandaImagem(f.Imagem.view()).Lida(); }));
#endif
        chequesLidos += lida ? 1 : 0;
    }
    for (int i = 0; i < 20; ++i) {
        std::string banda = BandaAleatoria(r);
        cmc7::sintetico::Cena c = cmc7::sintetico::QuadroDeCamera(r, std::move(banda));
        const cmc7::sintetico::Figura f = cmc7::sintetico::Gera(c);
        cmc7::BandaLida b;
        // A camera frame, as the page reads it: no previous band yet.
        quadros.push_back(melhorDe3([&] { b = cmc7::LeBandaImagem(f.Imagem.view(), cmc7::BandaLida{}); }));
        if (std::getenv("CMC7_BENCH_VERBOSE") != nullptr) {
            std::fprintf(stderr, "quadro %d: %.1f ms %s\n", i, quadros.back(), b.Texto.c_str());
        }
        if (const char* pasta = std::getenv("CMC7_BENCH_SALVA"); pasta != nullptr) {
            (void)cmc7::sintetico::GravaPgm(std::string(pasta) + "/quadro" + std::to_string(i) + ".pgm", f.Imagem);
        }
        quadrosLidos += b.Lida() ? 1 : 0;
        c.RotacaoGraus += r.Entre(-1, 1);
        c.Semente = r.Proximo();
        const cmc7::sintetico::Figura g = cmc7::sintetico::Gera(c);
        bool lida = false;
        seguintes.push_back(melhorDe3([&] { lida = cmc7::LeBandaImagem(g.Imagem.view(), b).Lida(); }));
        seguintesLidos += lida ? 1 : 0;
    }
    for (int i = 0; i < 20; ++i) {
        // A frame without a readable band: the camera over the top of the
        // cheque (printed lines, handwriting, half of them on a pattern),
        // the band below the frame or cut by its bottom edge.
        cmc7::sintetico::Cena c = cmc7::sintetico::QuadroDeCamera(r, BandaAleatoria(r));
        c.Largura = 0, c.Altura = 0, c.Dpi = r.Entre(250, 330), c.Fundo = i % 2 == 1;
        const cmc7::sintetico::Figura f = cmc7::sintetico::Gera(c);
        const int w = std::min(1280, f.Imagem.width - 100), h = std::min(720, f.Imagem.height);
        const double fundoDaBanda = std::min(f.Cantos[2].y, f.Cantos[3].y);
        const int y0 = std::clamp(static_cast<int>(fundoDaBanda) - h + (i % 3 == 0 ? -40 : 10), 0, f.Imagem.height - h);
        cmc7::GrayImage quadro(w, h);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* de = f.Imagem.view().row(y + y0) + 100;
            std::copy(de, de + w, quadro.row(y));
        }
        cmc7::BandaLida b;
        vazios.push_back(melhorDe3([&] { b = cmc7::LeBandaImagem(quadro.view(), cmc7::BandaLida{}); }));
        if (std::getenv("CMC7_BENCH_VERBOSE") != nullptr) {
            std::fprintf(stderr, "quadro sem banda legível %d: %.1f ms %s\n", i, vazios.back(), b.Texto.c_str());
        }
        if (const char* pasta = std::getenv("CMC7_BENCH_SALVA"); pasta != nullptr) {
            (void)cmc7::sintetico::GravaPgm(std::string(pasta) + "/sem-banda" + std::to_string(i) + ".pgm", quadro);
        }
        vaziosLidos += b.Lida() ? 1 : 0;
    }
    std::printf("\n| conjunto | imagens | ms de um núcleo, mediana | a mais lenta | lidas |\n|---|---|---|---|---|\n");
    const auto linha = [](const char* nome, std::vector<double> ms, int lidas) {
        std::sort(ms.begin(), ms.end());
        std::printf("| %s | %zu | %.1f | %.1f | %d |\n", nome, ms.size(), ms[ms.size() / 2], ms.back(), lidas);
    };
#ifdef CMC7_BENCH_ARQUIVOS
    linha("cheques de 300 dpi variados, com a decodificação do PNG", cheques, chequesLidos);
#else
    linha("cheques de 300 dpi variados", cheques, chequesLidos);
#endif
    linha("quadros de 1280 × 720, procurando a banda", quadros, quadrosLidos);
    linha("o quadro seguinte, perto da banda anterior", seguintes, seguintesLidos);
    linha("quadros de 1280 × 720 sem banda legível", vazios, vaziosLidos);
    return 0;
}

int Velocidade(int execucoes)
{
    struct Caso {
        const char* nome;
        Cena cena;
        bool jpeg;
    };
    Cena cheque;
    cheque.Dpi = 300;
    cheque.Semente = 3;
    cheque.Largura = 2070; // 175 x 80 mm at 300 dpi
    cheque.Altura = 945;
    Cena foto;
    foto.Dpi = 560; // the cheque fills most of a 4000 x 3000 frame
    foto.Perspectiva = 0.08;
    foto.RotacaoGraus = 4;
    foto.Luz = 0.3;
    foto.Ruido = 3;
    foto.DesfoqueMm = 0.03;
    foto.Largura = 4000;
    foto.Altura = 3000;
    foto.Semente = 4;
    const Caso casos[] = {{"cheque 300 dpi (PNG)", cheque, false}, {"foto de 12 megapixels (JPEG)", foto, true}};
    std::printf("| imagem | pixels | ms de um núcleo, com a decodificação | só a leitura | lida |\n|---|---|---|---|---|\n");
    for (const Caso& c : casos) {
        const cmc7::sintetico::Figura f = cmc7::sintetico::Gera(c.cena);
        std::vector<double> total, leitura;
        bool lida = true;
#ifdef CMC7_BENCH_ARQUIVOS
        std::vector<std::uint8_t> bytes;
        std::string erro;
        if (!(c.jpeg ? cmc7::CodificaJpeg(f.Imagem.view(), 90, bytes, erro) : cmc7::CodificaPng(f.Imagem.view(), c.cena.Dpi, bytes, erro))) {
            std::fprintf(stderr, "%s\n", erro.c_str());
            return 1;
        }
#endif
        for (int i = 0; i < execucoes; ++i) {
            const double t0 = Cpu();
            cmc7::GrayImage img;
#ifdef CMC7_BENCH_ARQUIVOS
            (void)cmc7::LeBytesImagem(bytes, [&](cmc7::PaginaImagem&& p) { img = std::move(p.Imagem); });
#else
            img = f.Imagem;
#endif
            const double t1 = Cpu();
            const cmc7::BandaLida b = cmc7::LeBandaImagem(img.view());
            const double t2 = Cpu();
            lida = lida && b.Lida() && b.Texto == c.cena.Banda;
            total.push_back(t2 - t0);
            leitura.push_back(t2 - t1);
        }
        std::sort(total.begin(), total.end());
        std::sort(leitura.begin(), leitura.end());
        std::printf("| %s | %d × %d | %.1f | %.1f | %s |\n", c.nome, f.Imagem.width, f.Imagem.height,
                    total[total.size() / 2], leitura[leitura.size() / 2], lida ? "sim" : "não");
    }
    return VelocidadeVariada();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--velocidade") {
        return Velocidade(argc > 2 ? std::max(1, std::atoi(argv[2])) : 11);
    }
    if (argc > 2 && std::string(argv[1]) == "--memoria") {
        return Memoria(argv[2]);
    }
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::uint32_t semente = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 1;
    std::vector<Linha> linhas = {
        {"300 dpi, limpa", [](Cena&, Aleatorio&) {}},
        {"250–600 dpi, desfoque ≤ 0,05 mm, rotação ±8°, metade de cabeça para baixo",
         [](Cena& c, Aleatorio& r) {
             c.Dpi = r.Entre(250, 600);
             c.DesfoqueMm = r.Entre(0, 0.05);
             c.RotacaoGraus = r.Entre(-8, 8) + (r.Uniforme() < 0.5 ? 180 : 0);
             c.Ruido = 3;
         }},
#ifdef CMC7_BENCH_ARQUIVOS
        {"JPEG qualidade 40–90, 250–400 dpi, rotação ±8°",
         [](Cena& c, Aleatorio& r) {
             c.Dpi = r.Entre(250, 400);
             c.RotacaoGraus = r.Entre(-8, 8) + (r.Uniforme() < 0.5 ? 180 : 0);
             c.Ruido = 2;
             c.Jpeg = 40 + static_cast<int>(r.Proximo() % 51);
         }},
        {"200 dpi, TIFF Group 4", [](Cena& c, Aleatorio& r) { c.Dpi = 200; c.RotacaoGraus = r.Entre(-3, 3); c.DesfoqueMm = 0.03; c.Ruido = 3; c.Grupo4 = true; }},
#endif
        {"girada 90° ou 270°, ±8°", [](Cena& c, Aleatorio& r) { c.RotacaoGraus = (r.Uniforme() < 0.5 ? 90 : 270) + r.Entre(-8, 8); }},
        {"200 dpi, cinza", [](Cena& c, Aleatorio& r) { c.Dpi = 200; c.RotacaoGraus = r.Entre(-3, 3); c.Ruido = 3; }},
        {"200 dpi, bitonal (como Group 4)",
         [](Cena& c, Aleatorio& r) { c.Dpi = 200; c.RotacaoGraus = r.Entre(-3, 3); c.Bitonal = true; c.DesfoqueMm = 0.03; }},
        {"desfoque 0,05–0,10 mm", [](Cena& c, Aleatorio& r) { c.DesfoqueMm = r.Entre(0.05, 0.10); c.Ruido = 3; }},
        {"linha de caneta sobre a banda", [](Cena& c, Aleatorio&) { c.LinhaCaneta = true; c.Ruido = 3; }},
        {"traços quebrados ou curtos (30%)", [](Cena& c, Aleatorio&) { c.TracosQuebrados = 0.3; c.Ruido = 3; }},
        {"fundo estampado", [](Cena& c, Aleatorio&) { c.Fundo = true; c.Ruido = 3; }},
        {"foto à mão, ~200 dpi",
         [](Cena& c, Aleatorio& r) {
             c.Dpi = r.Entre(180, 230);
             c.RotacaoGraus = Quarto(r) + r.Entre(-10, 10);
             c.Perspectiva = r.Entre(0.05, 0.2);
             c.Luz = r.Entre(0.2, 0.5);
             c.Ruido = r.Entre(2, 6);
             c.DesfoqueMm = r.Entre(0.01, 0.04);
             c.Fundo = r.Uniforme() < 0.5;
         }},
        // Pictures as they circulate: a whole cheque sent by a messaging
        // app, a web or e-mail copy, a whole cheque in a camera frame.
        {"150–190 dpi, desfoque 0,03–0,08 mm, JPEG 60–90", [](Cena& c, Aleatorio& r) { Pequena(c, r, 150, 190); }},
        {"125 dpi, desfoque 0,03–0,08 mm, JPEG 60–90", [](Cena& c, Aleatorio& r) { Pequena(c, r, 125, 125); }},
        {"100 dpi, desfoque 0,03–0,08 mm, JPEG 60–90", [](Cena& c, Aleatorio& r) { Pequena(c, r, 100, 100); }},
        {"85 dpi, desfoque 0,03–0,08 mm, JPEG 60–90", [](Cena& c, Aleatorio& r) { Pequena(c, r, 85, 85); }},
        {"foto à mão reduzida, 100–150 dpi, JPEG 60–90",
         [](Cena& c, Aleatorio& r) {
             Pequena(c, r, 100, 150);
             c.RotacaoGraus = r.Entre(-10, 10);
             c.Perspectiva = r.Entre(0.05, 0.15);
             c.Luz = r.Entre(0.2, 0.5);
             c.Fundo = r.Uniforme() < 0.5;
         }},
        {"300 dpi, sem as posições em branco", [](Cena& c, Aleatorio&) { c.Brancos = false; c.Ruido = 3; }},
        // Beyond the targets: here a doubtful band must be rejected, never read wrong.
        {"além: desfoque 0,10–0,15 mm", [](Cena& c, Aleatorio& r) { c.DesfoqueMm = r.Entre(0.10, 0.15); c.Ruido = 3; }},
        {"além: 70 dpi", [](Cena& c, Aleatorio& r) { Pequena(c, r, 70, 70); }},
        {"além: traços quebrados ou curtos (60%)", [](Cena& c, Aleatorio&) { c.TracosQuebrados = 0.6; c.Ruido = 3; }},
        {"além: ruído forte (σ 25)", [](Cena& c, Aleatorio&) { c.Ruido = 25; c.DesfoqueMm = 0.03; }},
        {"caractere borrado (deve rejeitar)", [](Cena& c, Aleatorio& r) { c.Borrado = 1 + static_cast<int>(r.Proximo() % 32); }},
        // Last, so that the rows above keep their pictures: the band alone,
        // cut out of a bitonal scan as some back offices keep it.
        {"200 dpi, bitonal, só a banda recortada",
         [](Cena& c, Aleatorio& r) {
             c.Cheque = false;
             c.Dpi = 200;
             c.RotacaoGraus = r.Entre(-3, 3);
             c.Bitonal = true;
             c.DesfoqueMm = 0.03;
         }},
        // A phone's picture made smaller by an app that samples rather
        // than averages (the nearest pixel, or the four around), as web and
        // messaging copies often are: strokes sharp, some dropped or doubled.
        {"foto reduzida por amostragem, 100–150 dpi, JPEG 60–90", [](Cena& c, Aleatorio& r) { Amostrada(c, r, 100, 150); }},
        {"foto reduzida por amostragem, 85 dpi, JPEG 60–90", [](Cena& c, Aleatorio& r) { Amostrada(c, r, 85, 85); }},
        // A scan or a phone's picture made smaller by an image editor or a
        // library's default filter (bicubic or Lanczos): edges sharpened,
        // with a light and a dark ring beside each stroke.
        {"reduzida por filtro (bicúbico ou Lanczos), 100–150 dpi, JPEG 60–90",
         [](Cena& c, Aleatorio& r) { Filtrada(c, r, 100, 150); }},
        {"reduzida por filtro (bicúbico ou Lanczos), 85 dpi, JPEG 60–90", [](Cena& c, Aleatorio& r) { Filtrada(c, r, 85, 85); }},
    };

    std::printf("| caso | exatas | rejeitadas | erradas | caracteres errados com confiança | ms por imagem |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (std::size_t l = 0; l < linhas.size(); ++l) {
        if (argc > 3 && std::string(linhas[l].nome).find(argv[3]) == std::string::npos) {
            continue;
        }
        Aleatorio r(semente * 1000 + static_cast<std::uint32_t>(l));
        int exatas = 0, erradas = 0, errosCaractere = 0;
        double ms = 0;
        for (int i = 0; i < n; ++i) {
            Cena c;
            c.Banda = BandaAleatoria(r);
            c.Semente = r.Proximo();
            linhas[l].prepara(c, r);
            cmc7::sintetico::Figura f = cmc7::sintetico::Gera(c);
#ifdef CMC7_BENCH_ARQUIVOS
            if (c.Jpeg > 0 || c.Grupo4) {
                f.Imagem = PeloArquivo(f.Imagem, c.Grupo4 ? 0 : c.Jpeg);
            }
#endif
            const auto t0 = std::clock();
            const cmc7::BandaLida b = cmc7::LeBandaImagem(f.Imagem.view());
            ms += 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
            if (b.Lida()) {
                (b.Texto == c.Banda ? exatas : erradas) += 1;
            }
            if (b.Encontrada) {
                cmc7::bench::Placar placar;
                cmc7::bench::Pontua(b.Texto, c.Banda, placar);
                errosCaractere += static_cast<int>(placar.errados);
            }
            if (std::getenv("CMC7_BENCH_CHARS") != nullptr && b.Texto.size() == c.Banda.size()) {
                for (std::size_t k = 0; k < b.Texto.size(); ++k) {
                    std::fprintf(stderr, "C %zu %d %.3f\n", l, b.Texto[k] == c.Banda[k] ? 1 : 0, static_cast<double>(b.Confiancas[k]));
                }
            }
            if (const char* pasta = std::getenv("CMC7_BENCH_SALVA"); pasta != nullptr && !(b.Lida() && b.Texto == c.Banda)) {
                // The pictures not read, as PGM, to look at.
                (void)cmc7::sintetico::GravaPgm(std::string(pasta) + "/linha" + std::to_string(l) + "-" + std::to_string(i) + ".pgm", f.Imagem);
            }
            if (std::getenv("CMC7_BENCH_VERBOSE") != nullptr && !(b.Lida() && b.Texto == c.Banda)) {
                std::fprintf(stderr, "%s #%d seed %u\n  %s\n  %s  %s\n", linhas[l].nome, i, c.Semente, c.Banda.c_str(),
                             b.Texto.c_str(), cmc7::MotivoLeitura(b).c_str());
            }
        }
        std::printf("| %s | %.0f%% | %.0f%% | %.0f%% | %d | %.1f |\n", linhas[l].nome, 100.0 * exatas / n,
                    100.0 * (n - exatas - erradas) / n, 100.0 * erradas / n, errosCaractere, ms / n);
        std::fflush(stdout);
    }
    return 0;
}

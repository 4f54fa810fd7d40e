// Picture files: every layout the decoders take (written here with the
// libraries themselves), the round trips of the encoders, and bad input.
#include "Decoders.h"
#include "ImageFiles.h"
#include "WebpWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace cmc7;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture with a gradient, a black bar and a white hole: wrong orientation,
// wrong rows or wrong levels all show.
GrayImage Amostra(int w = 64, int h = 40)
{
    // The left column is 0 and the right one exactly 255, with every column between rising evenly:
    // at a width of 64, x = 1 gives 255 / 63 = 4. A width of 1 would divide by zero.
    GrayImage g(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            g(x, y) = static_cast<std::uint8_t>((x * 255) / (w - 1));
        }
    }
    // At 64 × 40 the bar covers rows 10 to 19 and columns 2 to 20. It lies off centre both ways,
    // so a mirrored or turned picture does not match the original.
    for (int y = h / 4; y < h / 2; ++y) {
        for (int x = 2; x < w / 3; ++x) {
            g(x, y) = 0;
        }
    }
    return g;
}

// Both levels of failure of one read: erro is for the file as a whole, while each page carries its
// own Erro. A test of a damaged TIFF page needs to look at the second with the first empty.
struct Lido {
    std::string erro;
    std::vector<PaginaImagem> paginas;
};

// Runs the whole path from signature to decoder and keeps each page by moving it out of the
// callback. Pages given before a failure stay in the result beside the message.
Lido Le(const Bytes& bytes)
{
    Lido l;
    l.erro = LeBytesImagem(bytes, [&](PaginaImagem&& p) { l.paginas.push_back(std::move(p)); });
    return l;
}

// The largest difference between two pictures of the same size.
int Diferenca(const GrayImage& a, const GrayImage& b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.width != b.width || a.height != b.height) {
        // One more than two bytes can differ by, so no tolerance lets pictures of different sizes
        // pass. Returning here also keeps the loop below from indexing past the shorter buffer.
        return 256;
    }
    int maior = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        maior = std::max(maior, std::abs(int{a.pixels[i]} - int{b.pixels[i]}));
    }
    return maior;
}

// What a bitonal file should give back: 127 becomes black and 128 white, the threshold
// CodificaTiff promises for Group 4.
GrayImage Limiar(const GrayImage& g)
{
    GrayImage t = g;
    for (auto& p : t.pixels) {
        p = p < 128 ? 0 : 255;
    }
    return t;
}

// The grey left after storing at a lower depth and spreading it out again. With 2 bits, 200
// becomes 200 * 3 / 255 = 2 and then 2 * 255 / 3 = 170. The first division truncates just as the
// packing in PngDe and TiffDe does; if one of them rounded instead, the comparisons would be a
// whole step off.
GrayImage Quantiza(const GrayImage& g, int bits)
{
    GrayImage t = g;
    const int maximo = (1 << bits) - 1;
    for (auto& p : t.pixels) {
        p = static_cast<std::uint8_t>((p * maximo / 255) * 255 / maximo);
    }
    return t;
}

// ---- writers of the layouts the product does not write itself ----

void GuardaPng(png_structp png, png_bytep d, std::size_t n)
{
    // The pointer given to png_set_write_fn comes back here. libpng calls this once per piece of
    // output, so the pieces are appended in the order they arrive.
    auto* b = static_cast<Bytes*>(png_get_io_ptr(png));
    b->insert(b->end(), d, d + n);
}

// `g` written as a PNG of colour type `tipo` and `bits` per sample: every
// colour is grey, so the decoded picture should be g at that depth.  With
// `furo`, the pixel at (0,0) is fully transparent.
Bytes PngDe(const GrayImage& g, int tipo, int bits, bool entrelacado, bool furo = false)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, GuardaPng, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(g.width), static_cast<png_uint_32>(g.height), bits, tipo,
                 entrelacado ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> paleta(256);
    if (tipo == PNG_COLOR_TYPE_PALETTE) {
        // Entry i is grey level i, so writing a pixel's grey as its index gives the same picture
        // as a grey PNG.
        for (int i = 0; i < 256; ++i) {
            paleta[static_cast<std::size_t>(i)] = {static_cast<png_byte>(i), static_cast<png_byte>(i), static_cast<png_byte>(i)};
        }
        png_set_PLTE(png, info, paleta.data(), 256);
    }
    png_write_info(png, info);
    // libpng works these out from the colour type and depth set in the header. A row of 37 pixels
    // takes 5 bytes at 1 bit of grey and 296 as 16-bit RGBA.
    const int canais = png_get_channels(png, info);
    const std::size_t bytesLinha = png_get_rowbytes(png, info);
    std::vector<std::vector<png_byte>> linhas(static_cast<std::size_t>(g.height), std::vector<png_byte>(bytesLinha, 0));
    for (int y = 0; y < g.height; ++y) {
        auto& l = linhas[static_cast<std::size_t>(y)];
        for (int x = 0; x < g.width; ++x) {
            const unsigned v = g(x, y);
            const bool transparente = furo && x == 0 && y == 0;
            for (int c = 0; c < canais; ++c) {
                const bool alfa = (tipo & PNG_COLOR_MASK_ALPHA) != 0 && c == canais - 1;
                // The transparent pixel is stored black under an alpha of 0. A decoder that
                // ignored alpha would show 0 there, not the 255 that TransparenteFicaBranco
                // expects.
                const unsigned valor = alfa ? (transparente ? 0U : 255U) : (transparente ? 0U : v);
                const std::size_t i = static_cast<std::size_t>(x * canais + c);
                if (bits == 16) {
                    l[2 * i] = static_cast<png_byte>(valor);     // v * 257, big-endian
                    l[2 * i + 1] = static_cast<png_byte>(valor);
                } else if (bits == 8) {
                    l[i] = static_cast<png_byte>(valor);
                } else {
                    // Samples fill each byte from its high bits down. With 2 bits, sample 5 starts
                    // at bit 10, so it goes into byte 1 shifted left by 8 - 2 - 2 = 4. The value
                    // is ORed in, which needs the rows to start out as zeros.
                    const unsigned q = valor * ((1U << bits) - 1) / 255;
                    const std::size_t bit = i * static_cast<std::size_t>(bits);
                    l[bit / 8] = static_cast<png_byte>(l[bit / 8] | q << (8 - static_cast<std::size_t>(bits) - bit % 8));
                }
            }
        }
    }
    // png_write_image wants all rows at once because Adam7 goes over the picture in several
    // passes. The pointers refer into linhas, which must not be resized after this.
    std::vector<png_bytep> ponteiros;
    for (auto& l : linhas) {
        ponteiros.push_back(l.data());
    }
    png_write_image(png, ponteiros.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// `g` as a JPEG of 1, 3 or 4 components (every colour grey; CMYK stored
// inverted, as Adobe's are, grey in K), optionally progressive.
Bytes JpegDe(const GrayImage& g, int componentes, bool progressivo, int qualidade = 95)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long tamanho = 0;
    jpeg_mem_dest(&c, &buffer, &tamanho);
    c.image_width = static_cast<JDIMENSION>(g.width);
    c.image_height = static_cast<JDIMENSION>(g.height);
    c.input_components = componentes;
    c.in_color_space = componentes == 1 ? JCS_GRAYSCALE : componentes == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space, so that is set first. Quality and progression come
    // after, because this call would overwrite them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, qualidade, TRUE);
    if (progressivo) {
        jpeg_simple_progression(&c);
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> linha(static_cast<std::size_t>(g.width * componentes));
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            for (int k = 0; k < componentes; ++k) {
                // Inverted CMYK counts 255 as no ink, so C, M and Y vanish and K alone carries the
                // grey.
                const bool tinta = componentes == 4 && k < 3; // no C, M or Y ink
                linha[static_cast<std::size_t>(x * componentes + k)] = tinta ? 255 : g(x, y);
            }
        }
        JSAMPROW p = linha.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The buffer and its size are final only after jpeg_finish_compress. jpeg_mem_dest was given a
    // null buffer and allocated one with malloc, so it is copied here and then released with free,
    // not delete.
    Bytes out(buffer, buffer + tamanho);
    std::free(buffer);
    return out;
}

// Gives no bytes when the file cannot be opened; the comparisons that follow then fail, since an
// empty input yields no page.
Bytes LeArquivo(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// A folder of this run's files, removed at the end.
std::filesystem::path PastaTemporaria()
{
    // Built on the first call and destroyed when the program ends, so every test of a run shares
    // one folder and a file name used twice is overwritten.
    static const struct Pasta {
        std::filesystem::path caminho;
        Pasta()
        {
            // mkdtemp needs the six X at the end and writes the real name over them, so the path
            // is taken from modelo only after the call.
            std::string modelo = (std::filesystem::temp_directory_path() / "cmc7-imagefiles-XXXXXX").string();
            EXPECT_NE(::mkdtemp(modelo.data()), nullptr);
            caminho = modelo;
        }
        ~Pasta()
        {
            // The error_code form reports a failed removal without throwing, which a destructor
            // must not do.
            std::error_code e;
            std::filesystem::remove_all(caminho, e);
        }
    } pasta;
    return pasta.caminho;
}

// A TIFF layout for the test writer.
struct LayoutTiff {
    // Also names the file TiffDe writes, so it has to be usable as a file name.
    const char* nome;
    std::uint16_t fotometria;
    std::uint16_t bits;
    std::uint16_t amostras;
    std::uint16_t compressao;
    bool ladrilhos;
    int tolerancia; // how far the decoded grey may be from g at that depth
};

// `g` written in that layout through libtiff's own file interface, with
// an orientation tag when `orientacao` is not 0.
Bytes TiffDe(const GrayImage& g, const LayoutTiff& l, int orientacao = 0)
{
    const auto caminho = PastaTemporaria() / (std::string(l.nome) + ".tif");
    // Opening with "w" empties a file left by an earlier call for the same layout, as happens when
    // one layout is written with several orientations.
    TIFF* t = TIFFOpen(caminho.c_str(), "w");
    const auto w = static_cast<std::uint32_t>(g.width);
    const auto h = static_cast<std::uint32_t>(g.height);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.amostras);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.fotometria);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compressao);
    if (orientacao != 0) {
        TIFFSetField(t, TIFFTAG_ORIENTATION, orientacao);
    }
    std::vector<std::uint16_t> mapa(256);
    if (l.fotometria == PHOTOMETRIC_PALETTE) {
        // TIFF colour maps hold 16-bit values: multiplying by 257 takes 255 to 65535. The one
        // array serves as red, green and blue, so each entry is grey.
        for (std::size_t i = 0; i < 256; ++i) {
            mapa[i] = static_cast<std::uint16_t>(i * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, mapa.data(), mapa.data(), mapa.data());
    }
    if (l.compressao == COMPRESSION_JPEG && l.fotometria == PHOTOMETRIC_YCBCR) {
        // This tag belongs to libtiff's JPEG codec, so it can be set only after the compression
        // is. It lets the rows be handed over as RGB while libtiff does the conversion to YCbCr.
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
    }
    // Each pixel's samples, packed as the layout stores them.
    const auto amostraDe = [&](std::uint32_t x, std::uint32_t y) -> unsigned {
        // When white is zero the grey is stored inverted: 255 becomes 0. A decoder that missed the
        // photometric tag would return the negative.
        unsigned v = g(static_cast<int>(x), static_cast<int>(y));
        if (l.fotometria == PHOTOMETRIC_MINISWHITE) {
            v = 255 - v;
        }
        return v;
    };
    // Packs n pixels of row y from column x0 on. Positions outside the picture are filled with 0,
    // which lets the tile writer ask for full tiles at the right and bottom edges.
    const auto empacota = [&](std::vector<std::uint8_t>& destino, std::uint32_t x0, std::uint32_t y, std::uint32_t n) {
        // Samples under 8 bits are ORed into place below, so what the previous row left must be
        // cleared first.
        std::fill(destino.begin(), destino.end(), std::uint8_t{0});
        for (std::uint32_t x = 0; x < n; ++x) {
            // A picture of 37 × 21 takes three tiles across and two down; the last ones hold 5
            // real columns or 5 real rows, and the rest is this padding.
            const unsigned v = x0 + x < w && y < h ? amostraDe(x0 + x, y) : 0;
            for (std::uint32_t k = 0; k < l.amostras; ++k) {
                const std::size_t i = x * l.amostras + k;
                if (l.bits == 16) {
                    // Copied in the machine's own byte order, which is how libtiff expects 16-bit
                    // samples in memory.
                    const auto v16 = static_cast<std::uint16_t>(v * 257);
                    std::memcpy(&destino[2 * i], &v16, 2);
                } else if (l.bits == 8) {
                    destino[i] = static_cast<std::uint8_t>(v);
                } else {
                    const unsigned q = v * ((1U << l.bits) - 1) / 255;
                    const std::size_t bit = i * l.bits;
                    destino[bit / 8] = static_cast<std::uint8_t>(destino[bit / 8] | q << (8 - l.bits - bit % 8));
                }
            }
        }
    };
    if (l.ladrilhos) {
        // The tile's sides must be set before TIFFTileSize and TIFFTileRowSize, which compute from
        // them. TIFF asks for multiples of 16, so this is the smallest tile.
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        std::vector<std::uint8_t> ladrilho(static_cast<std::size_t>(TIFFTileSize(t)));
        std::vector<std::uint8_t> linha(static_cast<std::size_t>(TIFFTileRowSize(t)));
        for (std::uint32_t ty = 0; ty < h; ty += 16) {
            for (std::uint32_t tx = 0; tx < w; tx += 16) {
                for (std::uint32_t r = 0; r < 16; ++r) {
                    // Rows are packed one at a time and stacked, each taking the full row size of
                    // a tile, so ladrilho is completely rewritten for every tile.
                    empacota(linha, tx, ty + r, 16);
                    std::copy(linha.begin(), linha.end(), ladrilho.begin() + static_cast<std::ptrdiff_t>(r * linha.size()));
                }
                TIFFWriteTile(t, ladrilho.data(), tx, ty, 0, 0);
            }
        }
    } else {
        // With 16 rows per strip, a picture 21 rows high has a second strip of 5 rows, so decoding
        // has to go across a strip boundary and end on a short one.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<std::uint8_t> linha(static_cast<std::size_t>(TIFFScanlineSize(t)));
        for (std::uint32_t y = 0; y < h; ++y) {
            empacota(linha, 0, y, w);
            TIFFWriteScanline(t, linha.data(), y, 0);
        }
    }
    // Closing writes the directory; the file read back before this would not be a complete TIFF.
    TIFFClose(t);
    return LeArquivo(caminho);
}

// ---- format detection ----

TEST(Formato, PrimeirosBytes)
{
    // The accepted signatures stand beside near misses: one byte short, the two byte orders mixed,
    // a RIFF file of another form. Empty input must be answered too, not read.
    const struct {
        Bytes inicio;
        FormatoImagem formato;
    } casos[] = {
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0}, FormatoImagem::Png},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, FormatoImagem::Desconhecido}, // cut short
        {{0xFF, 0xD8, 0xFF, 0xE0}, FormatoImagem::Jpeg},
        {{0xFF, 0xD8}, FormatoImagem::Desconhecido},
        {{'I', 'I', 42, 0, 8, 0, 0, 0}, FormatoImagem::Tiff},
        {{'M', 'M', 0, 42}, FormatoImagem::Tiff},
        {{'I', 'I', 43, 0}, FormatoImagem::Tiff},
        {{'I', 'I', 0, 42}, FormatoImagem::Desconhecido}, // the orders mixed
        {{'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'E', 'B', 'P'}, FormatoImagem::Webp},
        {{'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'E', 'B'}, FormatoImagem::Desconhecido},
        {{'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E'}, FormatoImagem::Desconhecido}, // sound
        {{'G', 'I', 'F', '8', '9', 'a'}, FormatoImagem::Desconhecido},
        {{}, FormatoImagem::Desconhecido},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(DetectaFormato(c.inicio), c.formato) << c.inicio.size() << " bytes";
    }
}

// ---- the encoders, read back ----

TEST(Codificadores, VoltamComoForam)
{
    const GrayImage g = Amostra();
    std::string erro;
    Bytes png;
    ASSERT_TRUE(CodificaPng(g.view(), 300, png, erro)) << erro;
    Bytes jpeg;
    ASSERT_TRUE(CodificaJpeg(g.view(), 90, jpeg, erro)) << erro;
    Bytes tiffCinza;
    const ImageView uma[] = {g.view()};
    ASSERT_TRUE(CodificaTiff(uma, false, tiffCinza, erro)) << erro;
    Bytes tiffG4;
    ASSERT_TRUE(CodificaTiff(uma, true, tiffG4, erro)) << erro;

    // Only JPEG loses levels, so only it has a tolerance. The Group 4 file is compared exactly,
    // but with the thresholded picture, as it holds no grey.
    const struct {
        const char* nome;
        const Bytes& bytes;
        FormatoImagem formato;
        GrayImage esperado;
        int tolerancia;
    } casos[] = {
        {"png", png, FormatoImagem::Png, g, 0},
        {"jpeg", jpeg, FormatoImagem::Jpeg, g, 24},
        {"tiff cinza", tiffCinza, FormatoImagem::Tiff, g, 0},
        {"tiff grupo 4", tiffG4, FormatoImagem::Tiff, Limiar(g), 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(DetectaFormato(c.bytes), c.formato);
        const Lido l = Le(c.bytes);
        EXPECT_EQ(l.erro, "");
        // Stops the test when there is no page, since the next lines index the first one.
        ASSERT_EQ(l.paginas.size(), 1U);
        EXPECT_EQ(l.paginas[0].Pagina, 1);
        EXPECT_EQ(l.paginas[0].Erro, "");
        EXPECT_LE(Diferenca(l.paginas[0].Imagem, c.esperado), c.tolerancia);
    }
}

TEST(Codificadores, PngGuardaOsDpi)
{
    const GrayImage g = Amostra(8, 8);
    std::string erro;
    Bytes png;
    ASSERT_TRUE(CodificaPng(g.view(), 300, png, erro));
    // The chunk's name followed by its data: the same value for both axes and unit 1, the metre.
    // 300 dots per inch divided by 0.0254 gives 11811, which is 0x2E23.
    static const std::uint8_t kPhys[] = {'p', 'H', 'Y', 's', 0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1}; // 11811 per metre
    EXPECT_NE(std::search(png.begin(), png.end(), std::begin(kPhys), std::end(kPhys)), png.end());
}

TEST(Codificadores, ImagemComPassoMaiorQueALargura)
{
    // A view into a wider picture: only its own columns are written.
    const GrayImage g = Amostra(64, 40);
    // The last argument is the step between rows, 64 here against a width of 20. An encoder that
    // stepped by the width would take its second row from column 23 of the first one.
    const ImageView parte(g.pixels.data() + 3, 20, 10, g.width);
    GrayImage esperado(20, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            esperado(x, y) = g(x + 3, y);
        }
    }
    std::string erro;
    Bytes png;
    ASSERT_TRUE(CodificaPng(parte, 0, png, erro));
    Lido l = Le(png);
    ASSERT_EQ(l.paginas.size(), 1U);
    EXPECT_EQ(Diferenca(l.paginas[0].Imagem, esperado), 0);
    const ImageView partes[] = {parte};
    Bytes tiff;
    ASSERT_TRUE(CodificaTiff(partes, false, tiff, erro));
    l = Le(tiff);
    ASSERT_EQ(l.paginas.size(), 1U);
    EXPECT_EQ(Diferenca(l.paginas[0].Imagem, esperado), 0);
}

TEST(Codificadores, JpegPiorQualidadeMaisPerda)
{
    const GrayImage g = Amostra(128, 64);
    std::string erro;
    std::vector<std::size_t> tamanhos;
    for (int q : {5, 50, 100}) {
        Bytes jpeg;
        ASSERT_TRUE(CodificaJpeg(g.view(), q, jpeg, erro)) << q;
        tamanhos.push_back(jpeg.size());
    }
    // Only the file sizes are compared, not the pixels: each higher quality must give a larger
    // file from the same picture.
    EXPECT_LT(tamanhos[0], tamanhos[1]);
    EXPECT_LT(tamanhos[1], tamanhos[2]);
}

TEST(Codificadores, TiffDeVariasPaginasUmaDeCadaVez)
{
    // Three different sizes, so a page given twice or out of order already fails on its
    // dimensions.
    const GrayImage a = Amostra(40, 20);
    const GrayImage b = Amostra(24, 30);
    const GrayImage c = Amostra(16, 16);
    const ImageView paginas[] = {a.view(), b.view(), c.view()};
    for (bool grupo4 : {false, true}) {
        SCOPED_TRACE(grupo4 ? "grupo 4" : "cinza");
        std::string erro;
        Bytes tiff;
        ASSERT_TRUE(CodificaTiff(paginas, grupo4, tiff, erro)) << erro;
        const Lido l = Le(tiff);
        EXPECT_EQ(l.erro, "");
        ASSERT_EQ(l.paginas.size(), 3U);
        const GrayImage* esperadas[] = {&a, &b, &c};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(l.paginas[i].Pagina, static_cast<int>(i + 1));
            // Each page is compared with the source at its own index; in the bitonal round the
            // source is thresholded first.
            EXPECT_EQ(Diferenca(l.paginas[i].Imagem, grupo4 ? Limiar(*esperadas[i]) : *esperadas[i]), 0);
        }
    }
}

TEST(Codificadores, RecusamOQueNaoSeGrava)
{
    const GrayImage g = Amostra(8, 8);
    const ImageView vazia;
    // One page that is an empty view, which is not the same as no pages: the two cases have
    // different messages below.
    const ImageView semPaginas[1] = {};
    std::string erro;
    Bytes saida;
    EXPECT_FALSE(CodificaPng(vazia, 300, saida, erro));
    EXPECT_EQ(erro, "imagem vazia");
    EXPECT_FALSE(CodificaPng(g.view(), -1, saida, erro));
    EXPECT_EQ(erro, "resolução inválida");
    EXPECT_FALSE(CodificaJpeg(vazia, 90, saida, erro));
    EXPECT_EQ(erro, "imagem vazia");
    // Just outside the range at each end, and a negative value; the message must quote the number
    // it was given.
    for (int q : {0, 101, -5}) {
        EXPECT_FALSE(CodificaJpeg(g.view(), q, saida, erro));
        EXPECT_EQ(erro, "qualidade JPEG fora de 1 a 100: " + std::to_string(q));
    }
    EXPECT_FALSE(CodificaTiff({}, true, saida, erro));
    EXPECT_EQ(erro, "nenhuma página para gravar");
    EXPECT_FALSE(CodificaTiff(std::span(semPaginas), false, saida, erro));
    EXPECT_EQ(erro, "imagem vazia");
    const ImageView uma[] = {g.view()};
    // NaN compares false with everything, so a plain test for below zero would let it through.
    // 65536 is one more than the 16-bit density field of JFIF can hold.
    for (double dpi : {-1.0, std::nan(""), 65536.0}) {
        // Without this, the message left by the previous round would satisfy the comparison even
        // if the encoder wrote none.
        erro.clear();
        EXPECT_FALSE(CodificaJpeg(g.view(), 90, saida, erro, dpi)) << dpi;
        EXPECT_EQ(erro, "resolução inválida") << dpi;
    }
    EXPECT_FALSE(CodificaTiff(uma, true, saida, erro, -300));
    EXPECT_EQ(erro, "resolução inválida");
}

// The JPEG and TIFF encoders record the resolution as the PNG one does
// (JFIF density, TIFF XResolution and YResolution in inches), read back by
// the libraries themselves; 0 records none.
TEST(Codificadores, JpegETiffGuardamOsDpi)
{
    const GrayImage g = Amostra(16, 8);
    const ImageView uma[] = {g.view()};
    for (double dpi : {0.0, 72.0, 300.0, 1200.0}) {
        SCOPED_TRACE(dpi);
        std::string erro;
        Bytes jpeg;
        ASSERT_TRUE(CodificaJpeg(g.view(), 90, jpeg, erro, dpi)) << erro;
        jpeg_decompress_struct c{};
        jpeg_error_mgr e{};
        c.err = jpeg_std_error(&e);
        jpeg_create_decompress(&c);
        jpeg_mem_src(&c, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&c, TRUE);
        // jpeg_read_header fills these fields from the JFIF segment. Unit 1 means dots per inch,
        // and 0 means no unit, which is how a file without a resolution shows.
        EXPECT_EQ(c.density_unit, dpi > 0 ? 1 : 0);
        if (dpi > 0) {
            EXPECT_EQ(c.X_density, dpi);
            EXPECT_EQ(c.Y_density, dpi);
        }
        jpeg_destroy_decompress(&c);

        for (bool grupo4 : {true, false}) {
            Bytes tiff;
            ASSERT_TRUE(CodificaTiff(uma, grupo4, tiff, erro, dpi)) << erro;
            const auto caminho = PastaTemporaria() / "dpi.tif";
            // The stream is a temporary that is flushed and closed at the end of this statement,
            // so TIFFOpen below finds the whole file.
            std::ofstream(caminho, std::ios::binary).write(reinterpret_cast<const char*>(tiff.data()),
                                                           static_cast<std::streamsize>(tiff.size()));
            TIFF* t = TIFFOpen(caminho.c_str(), "r");
            ASSERT_NE(t, nullptr);
            float x = 0, y = 0;
            std::uint16_t unidade = 0;
            // TIFFGetField returns 0 for a tag that is not in the file, so at 0 dpi both calls
            // must fail and otherwise both must succeed.
            EXPECT_EQ(TIFFGetField(t, TIFFTAG_XRESOLUTION, &x) != 0, dpi > 0);
            EXPECT_EQ(TIFFGetField(t, TIFFTAG_YRESOLUTION, &y) != 0, dpi > 0);
            if (dpi > 0) {
                // An exact comparison works because the resolutions tried are whole numbers that a
                // float holds without loss.
                EXPECT_EQ(x, dpi);
                EXPECT_EQ(y, dpi);
                EXPECT_EQ(TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &unidade), 1);
                EXPECT_EQ(unidade, RESUNIT_INCH);
            }
            TIFFClose(t);
        }
    }
}

// ---- Orientation tags (EXIF in JPEG and PNG) ----

// The EXIF data (a TIFF structure, in either byte order) whose only tag
// gives `orientacao`.
Bytes ExifOrientacao(int orientacao, bool little)
{
    const auto u16 = [&](unsigned v) {
        return little ? Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}
                      : Bytes{static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    };
    Bytes tiff = little ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
    // The pieces in order are the mark 42, the offset 8 of the directory, one entry, the tag, type
    // 3 (SHORT), count 1 and the value. Of the six zeros at the end, two fill up the four-byte
    // value field and four say that no directory follows. That makes 26 bytes, with the type at
    // offset 12, which a test below spoils by index.
    for (const Bytes& parte : {u16(42), little ? Bytes{8, 0, 0, 0} : Bytes{0, 0, 0, 8}, u16(1), u16(0x0112), u16(3),
                               little ? Bytes{1, 0, 0, 0} : Bytes{0, 0, 0, 1}, u16(static_cast<unsigned>(orientacao)),
                               Bytes{0, 0, 0, 0, 0, 0}}) {
        tiff.insert(tiff.end(), parte.begin(), parte.end());
    }
    return tiff;
}

// A picture stored 48 × 32 with a black square at its stored top left, and
// where each orientation shows the square.
GrayImage ComQuadrado()
{
    // The sides differ, so a turn that forgot to swap width and height shows in the dimensions,
    // not only in where the square is.
    GrayImage g(48, 32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            g(x, y) = 0;
        }
    }
    return g;
}
// The order is clockwise from the top left and must stay that of cantos in ConfereOrientacao,
// where these values serve as indexes.
enum Canto { SupEsq, SupDir, InfDir, InfEsq };
// Other tests use entries by position: the first is a picture left as stored and the third a half
// turn, so new cases belong at the end.
const struct CasoOrientacao {
    int orientacao;
    bool deitada; // width and height swapped
    Canto canto;  // where the square is seen
} kOrientacoes[] = {
    {1, false, SupEsq}, {2, false, SupDir}, {3, false, InfDir}, {4, false, InfEsq},
    {5, true, SupEsq},  {6, true, SupDir},  {7, true, InfDir},  {8, true, InfEsq},
    {0, false, SupEsq}, {9, false, SupEsq}, // out of range: as stored
};

void ConfereOrientacao(const Lido& l, const CasoOrientacao& c)
{
    EXPECT_EQ(l.erro, "");
    // Leaves only this helper when it fails; the calling test goes on with its next case.
    ASSERT_EQ(l.paginas.size(), 1U);
    const GrayImage& v = l.paginas[0].Imagem;
    EXPECT_EQ(v.width, c.deitada ? 32 : 48);
    EXPECT_EQ(v.height, c.deitada ? 48 : 32);
    // The probes lie 3 pixels in from each edge, well inside a square of 16, so the softened edges
    // of a JPEG do not reach them.
    const int direita = v.width - 4;
    const int baixo = v.height - 4;
    const std::pair<int, int> cantos[] = {{3, 3}, {direita, 3}, {direita, baixo}, {3, baixo}};
    for (int k = 0; k < 4; ++k) {
        const auto [x, y] = cantos[k];
        // Checks both ways: the expected corner must be dark and the other three light. Comparing
        // with 128 leaves room for lossy formats.
        EXPECT_EQ(v(x, y) < 128, k == c.canto) << "canto " << k;
    }
}

// ---- PNG layouts ----

TEST(Png, CadaTipoDeCorEProfundidade)
{
    const GrayImage g = Amostra(37, 23); // odd sizes: partial bytes and Adam7 passes
    const struct {
        const char* nome;
        int tipo;
        int bits;
    } casos[] = {
        {"cinza 1", PNG_COLOR_TYPE_GRAY, 1},   {"cinza 2", PNG_COLOR_TYPE_GRAY, 2},
        {"cinza 4", PNG_COLOR_TYPE_GRAY, 4},   {"cinza 8", PNG_COLOR_TYPE_GRAY, 8},
        {"cinza 16", PNG_COLOR_TYPE_GRAY, 16}, {"paleta", PNG_COLOR_TYPE_PALETTE, 8},
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8},      {"rgb 16", PNG_COLOR_TYPE_RGB, 16},
        {"cinza alfa", PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {"rgba 8", PNG_COLOR_TYPE_RGBA, 8},
        {"rgba 16", PNG_COLOR_TYPE_RGBA, 16},
    };
    for (const auto& c : casos) {
        for (bool entrelacado : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (entrelacado ? " entrelaçado" : ""));
            const Lido l = Le(PngDe(g, c.tipo, c.bits, entrelacado));
            EXPECT_EQ(l.erro, "");
            ASSERT_EQ(l.paginas.size(), 1U);
            // Below 8 bits the file cannot hold every level, so the expected picture goes through
            // the same truncation as the one PngDe wrote.
            const GrayImage esperado = c.bits < 8 ? Quantiza(g, c.bits) : g;
            // Colour types, the palette among them, may be one level off from the weighting of
            // red, green and blue into grey. Types that are already grey must match exactly.
            EXPECT_LE(Diferenca(l.paginas[0].Imagem, esperado), c.tipo & PNG_COLOR_MASK_COLOR ? 1 : 0);
        }
    }
}

TEST(Png, TransparenteFicaBranco)
{
    const GrayImage g = Amostra(16, 8);
    for (int tipo : {PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGBA}) {
        const Lido l = Le(PngDe(g, tipo, 8, false, true));
        ASSERT_EQ(l.paginas.size(), 1U) << tipo;
        // The stored sample is black, so 255 can come only from laying the transparent pixel over
        // white. The neighbour, 17 at this width, shows that opaque pixels are left alone.
        EXPECT_EQ(l.paginas[0].Imagem(0, 0), 255) << tipo;
        EXPECT_EQ(l.paginas[0].Imagem(1, 0), g(1, 0)) << tipo;
    }
}

// A PNG chunk: length, type, data and the CRC of type and data.
Bytes PedacoPng(const char* tipo, const Bytes& dados)
{
    Bytes c;
    for (int k = 3; k >= 0; --k) {
        // The length goes first, high byte first, and counts the data only, not the type or the
        // CRC.
        c.push_back(static_cast<std::uint8_t>(dados.size() >> (8 * k)));
    }
    c.insert(c.end(), tipo, tipo + 4);
    c.insert(c.end(), dados.begin(), dados.end());
    // Skips the four length bytes, which the CRC does not cover. For 26 bytes of EXIF it runs over
    // 30 bytes, and the whole chunk takes 38.
    const auto crc = static_cast<std::uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4)));
    for (int k = 3; k >= 0; --k) {
        c.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
    }
    return c;
}

// A PNG's eXIf chunk turns it as a JPEG's EXIF segment does, whether the
// chunk comes before the picture's data or after it; one that gives no
// orientation leaves the picture as stored.
TEST(Png, OrientacaoExifAplicada)
{
    std::string erro;
    Bytes png;
    ASSERT_TRUE(CodificaPng(ComQuadrado().view(), 0, png, erro));
    // The signature, then the length and type, data and CRC of IHDR: byte 33, the first place
    // where another chunk may go.
    const std::size_t aposIhdr = 8 + 8 + 13 + 4;
    // IEND has no data, so it is 12 bytes: length, type and CRC. A chunk put here comes after the
    // picture's data.
    const std::size_t antesIend = png.size() - 12;
    for (const auto& c : kOrientacoes) {
        for (bool little : {true, false}) {
            for (std::size_t onde : {aposIhdr, antesIend}) {
                SCOPED_TRACE("orientação " + std::to_string(c.orientacao) + (little ? " II" : " MM")
                             + (onde == aposIhdr ? " antes" : " depois") + " dos pixels");
                Bytes com = png;
                const Bytes exif = PedacoPng("eXIf", ExifOrientacao(c.orientacao, little));
                com.insert(com.begin() + static_cast<std::ptrdiff_t>(onde), exif.begin(), exif.end());
                ConfereOrientacao(Le(com), c);
            }
        }
    }
    Bytes tipoErrado = ExifOrientacao(6, true);
    tipoErrado[12] = 4; // the tag as a LONG
    Bytes comNome = {'E', 'x', 'i', 'f', 0, 0}; // as in a JPEG, which a PNG's chunk does not begin with
    const Bytes tiff = ExifOrientacao(6, true);
    comNome.insert(comNome.end(), tiff.begin(), tiff.end());
    // In order: a directory offset past the end, a header cut short, the wrong type, a name the
    // chunk should not have, and no data. Each must leave the picture as stored without making it
    // unreadable.
    const Bytes semOrientacao[] = {{'M', 'M', 0, 42, 0, 0, 0, 200}, {'I', 'I', 42, 0}, tipoErrado, comNome, {}};
    for (const Bytes& exif : semOrientacao) {
        Bytes com = png;
        const Bytes pedaco = PedacoPng("eXIf", exif);
        com.insert(com.begin() + static_cast<std::ptrdiff_t>(aposIhdr), pedaco.begin(), pedaco.end());
        ConfereOrientacao(Le(com), kOrientacoes[0]);
    }
    // Cut short after its pixels, past an eXIf chunk: the pixels still
    // count, turned by what was read.
    Bytes cortado = png;
    const Bytes exif = PedacoPng("eXIf", ExifOrientacao(3, false));
    cortado.insert(cortado.begin() + static_cast<std::ptrdiff_t>(aposIhdr), exif.begin(), exif.end());
    // Six bytes less cuts into the 12 of IEND and leaves the pixel data whole.
    cortado.resize(cortado.size() - 6);
    ConfereOrientacao(Le(cortado), kOrientacoes[2]);
}

// ---- JPEG ----

TEST(Jpeg, CinzaCorCmykEProgressivo)
{
    const GrayImage g = Amostra(50, 30);
    for (int componentes : {1, 3, 4}) {
        for (bool progressivo : {false, true}) {
            SCOPED_TRACE(std::to_string(componentes) + (progressivo ? " progressivo" : ""));
            const Lido l = Le(JpegDe(g, componentes, progressivo));
            EXPECT_EQ(l.erro, "");
            ASSERT_EQ(l.paginas.size(), 1U);
            // The tolerance covers what JPEG loses at quality 95. A CMYK picture read without
            // undoing the inversion would be off by far more.
            EXPECT_LE(Diferenca(l.paginas[0].Imagem, g), 24);
        }
    }
}

// A JPEG with an EXIF segment giving `orientacao`, in either byte order.
Bytes ComOrientacao(Bytes jpeg, int orientacao, bool little)
{
    const Bytes tiff = ExifOrientacao(orientacao, little);
    Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // The segment's length counts its own two bytes but not the marker before them. With 26 bytes
    // of TIFF data the segment is 36 long, so 34 is written, high byte first.
    const std::size_t comprimento = app1.size() - 2;
    app1[2] = static_cast<std::uint8_t>(comprimento >> 8);
    app1[3] = static_cast<std::uint8_t>(comprimento);
    // Right after the two bytes of the start marker, so the EXIF segment comes before the others
    // the encoder wrote.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

TEST(Jpeg, OrientacaoExifAplicada)
{
    const Bytes jpeg = JpegDe(ComQuadrado(), 1, false);
    for (const auto& c : kOrientacoes) {
        for (bool little : {true, false}) {
            SCOPED_TRACE("orientação " + std::to_string(c.orientacao) + (little ? " II" : " MM"));
            ConfereOrientacao(Le(ComOrientacao(jpeg, c.orientacao, little)), c);
        }
    }
}

TEST(Jpeg, ExifMalFormadoNaoGira)
{
    // Offsets the cases below spoil: 0 the name, 6 the byte order, 8 the mark 42, 10 the
    // directory's offset, 18 the entry's type and 20 its count. The value sits at 24.
    const Bytes bom = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                       0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    // The unspoiled data has to give 6; otherwise the answers of 1 below would prove nothing.
    EXPECT_EQ(detalhe::OrientacaoExif(bom), 6);
    auto muda = [&](std::size_t i, std::uint8_t v) {
        Bytes b = bom;
        b[i] = v;
        return b;
    };
    const struct {
        const char* nome;
        Bytes app1;
    } casos[] = {
        {"vazio", {}},
        {"só o nome", {'E', 'x', 'i', 'f', 0, 0}},
        {"outro nome", muda(0, 'e')},
        {"ordem desconhecida", muda(6, 'X')},
        {"sem 42", muda(8, 41)},
        {"diretório além do fim", muda(10, 200)},
        {"entrada cortada", Bytes(bom.begin(), bom.begin() + 24)},
        {"tipo errado", muda(18, 4)},
        {"contagem errada", muda(20, 2)},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(detalhe::OrientacaoExif(c.app1), 1) << c.nome;
    }
}

// ---- WebP ----

// `largura` × `altura` pixels of `canais` bytes (RGB or RGBA, 8 bits) as a
// PNG that names no colour space (no gAMA, cHRM, sRGB or iCCP chunk), whose
// grey libpng makes from the values as stored, as the WebP decoder does.
Bytes PngDeCor(const Bytes& pixels, int canais, int largura, int altura)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, GuardaPng, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(largura), static_cast<png_uint_32>(altura), 8,
                 canais == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < altura; ++y) {
        // The pixels are packed with no padding, so row y starts at y * largura * canais.
        png_write_row(png, pixels.data() + static_cast<std::size_t>(y * largura * canais));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The first chunk's type, right after "RIFF", the size and "WEBP".
std::string PrimeiroPedaco(const Bytes& webp)
{
    // Too short a file gives an empty name, which fails the comparison in the test and avoids
    // reading past the end.
    return webp.size() < 16 ? "" : std::string(webp.begin() + 12, webp.begin() + 16);
}

// The file a mux holds, the mux freed.
Bytes Monta(WebPMux* mux)
{
    // Takes over the mux: it is deleted before returning, so a caller must not use it again. The
    // assembled bytes belong to libwebp and are copied out before they are cleared.
    WebPData saida{};
    EXPECT_EQ(WebPMuxAssemble(mux, &saida), WEBP_MUX_OK);
    Bytes out(saida.bytes, saida.bytes + saida.size);
    WebPDataClear(&saida);
    WebPMuxDelete(mux);
    return out;
}

// `webp`'s picture in an extended file (VP8X) with an EXIF chunk of `exif`.
Bytes WebpComExif(const Bytes& webp, const Bytes& exif)
{
    WebPMux* mux = WebPMuxNew();
    const WebPData imagem{webp.data(), webp.size()};
    const WebPData dados{exif.data(), exif.size()};
    // The last argument makes the mux keep its own copy, so it does not depend on the views
    // declared above.
    EXPECT_EQ(WebPMuxSetImage(mux, &imagem, 1), WEBP_MUX_OK);
    EXPECT_EQ(WebPMuxSetChunk(mux, "EXIF", &dados, 1), WEBP_MUX_OK);
    return Monta(mux);
}

// An animation on a canvas of `largura` × `altura` whose background colour
// is opaque black; each frame a WebP picture at its (even) place.
struct QuadroWebp {
    Bytes webp;
    int x, y;
};
Bytes AnimacaoWebp(int largura, int altura, const std::vector<QuadroWebp>& quadros)
{
    WebPMux* mux = WebPMuxNew();
    EXPECT_EQ(WebPMuxSetCanvasSize(mux, largura, altura), WEBP_MUX_OK);
    // The colour is alpha, red, green, blue, so this is opaque black. A decoder that painted the
    // suggested background would put black around the first frame, where the test expects white.
    const WebPMuxAnimParams animacao{0xFF000000, 0};
    EXPECT_EQ(WebPMuxSetAnimationParams(mux, &animacao), WEBP_MUX_OK);
    for (const QuadroWebp& q : quadros) {
        WebPMuxFrameInfo quadro{};
        // Points into the frame's own bytes, which PushFrame then copies because of its last
        // argument.
        quadro.bitstream = {q.webp.data(), q.webp.size()};
        quadro.x_offset = q.x;
        quadro.y_offset = q.y;
        quadro.duration = 100;
        quadro.id = WEBP_CHUNK_ANMF;
        quadro.dispose_method = WEBP_MUX_DISPOSE_NONE;
        quadro.blend_method = WEBP_MUX_BLEND;
        EXPECT_EQ(WebPMuxPushFrame(mux, &quadro, 1), WEBP_MUX_OK);
    }
    return Monta(mux);
}

// Lossy and lossless, each with and without transparency: each layout
// libwebp writes for a still picture, its pixel at (0,0) fully transparent
// where it has transparency.
TEST(Webp, ComESemPerdaComESemTransparencia)
{
    const GrayImage g = Amostra(37, 23); // odd sizes: colour is stored at half the resolution
    // g is 0 at this pixel, so only a decoder that lays transparency over white can turn it into
    // the expected 255.
    GrayImage furada = g;
    furada(0, 0) = 255;
    Bytes rgba;
    // Each grey is repeated as red, green and blue, then comes alpha: 0 for the first pixel and
    // 255 for the others.
    for (std::size_t i = 0; i < g.pixels.size(); ++i) {
        rgba.insert(rgba.end(), 3, g.pixels[i]);
        rgba.push_back(i == 0 ? 0 : 255);
    }
    // The first chunk is checked so that each case really has the layout it is meant for. Lossy
    // transparency goes in a chunk of its own and needs the extended header, while lossless WebP
    // carries alpha within its one stream.
    const struct {
        const char* nome;
        Bytes bytes;
        const char* pedaco; // the layout: its first chunk
        const GrayImage& esperado;
        int tolerancia;
    } casos[] = {
        {"com perda", testes::Webp(g.view(), 90), "VP8 ", g, 16},
        {"sem perda", testes::Webp(g.view(), testes::kSemPerda), "VP8L", g, 0},
        {"com perda e transparência", testes::WebpDeCor(rgba, 4, g.width, g.height, 90), "VP8X", furada, 16},
        {"sem perda e transparência", testes::WebpDeCor(rgba, 4, g.width, g.height, testes::kSemPerda), "VP8L",
         furada, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(PrimeiroPedaco(c.bytes), c.pedaco);
        EXPECT_EQ(DetectaFormato(c.bytes), FormatoImagem::Webp);
        const Lido l = Le(c.bytes);
        EXPECT_EQ(l.erro, "");
        ASSERT_EQ(l.paginas.size(), 1U);
        EXPECT_EQ(l.paginas[0].Pagina, 1);
        EXPECT_EQ(l.paginas[0].Erro, "");
        EXPECT_LE(Diferenca(l.paginas[0].Imagem, c.esperado), c.tolerancia);
        // esperado is a reference, so its address tells whether this case is one with
        // transparency.
        if (&c.esperado == &furada) {
            EXPECT_EQ(l.paginas[0].Imagem(0, 0), 255); // its transparency is kept whole
        }
    }
}

// Colour and transparency become the grey a PNG of the same pixels gives,
// to the level: random colours and alpha, through lossless WebP.
TEST(Webp, OMesmoCinzaQueUmPng)
{
    const int largura = 61;
    const int altura = 37;
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 aleatorio(7);
    for (int canais : {3, 4}) {
        SCOPED_TRACE(canais == 4 ? "RGBA" : "RGB");
        Bytes pixels(static_cast<std::size_t>(largura * altura * canais));
        for (auto& p : pixels) {
            p = static_cast<std::uint8_t>(aleatorio());
        }
        // Both files hold the same pixels without loss, so a difference can come only from how the
        // two decoders turn colour and alpha into grey. The PNG result is the yardstick, and no
        // tolerance is given.
        const Lido png = Le(PngDeCor(pixels, canais, largura, altura));
        const Lido webp = Le(testes::WebpDeCor(pixels, canais, largura, altura, testes::kSemPerda));
        ASSERT_EQ(png.paginas.size(), 1U);
        ASSERT_EQ(webp.paginas.size(), 1U);
        EXPECT_EQ(Diferenca(webp.paginas[0].Imagem, png.paginas[0].Imagem), 0);
    }
}

// The EXIF chunk turns the picture as a JPEG's EXIF segment does, whether
// it holds the bare TIFF structure or that structure after "Exif\0\0"; one
// that gives no orientation leaves the picture as stored.
TEST(Webp, OrientacaoExifAplicada)
{
    const Bytes webp = testes::Webp(ComQuadrado().view(), testes::kSemPerda);
    const Bytes nome = {'E', 'x', 'i', 'f', 0, 0};
    for (const auto& c : kOrientacoes) {
        for (bool little : {true, false}) {
            for (bool comNome : {false, true}) {
                SCOPED_TRACE("orientação " + std::to_string(c.orientacao) + (little ? " II" : " MM") +
                             (comNome ? " com Exif" : ""));
                Bytes exif = comNome ? nome : Bytes{};
                const Bytes tiff = ExifOrientacao(c.orientacao, little);
                exif.insert(exif.end(), tiff.begin(), tiff.end());
                const Bytes com = WebpComExif(webp, exif);
                // EXIF is allowed only in an extended file, so this shows that the chunk really
                // went in before its effect is judged.
                EXPECT_EQ(PrimeiroPedaco(com), "VP8X");
                ConfereOrientacao(Le(com), c);
            }
        }
    }
    // A header cut short, the name with nothing after it, and a directory offset past the end.
    for (const Bytes& exif : {Bytes{'I', 'I', 42, 0}, nome, Bytes{'M', 'M', 0, 42, 0, 0, 0, 200}}) {
        ConfereOrientacao(Le(WebpComExif(webp, exif)), kOrientacoes[0]);
    }
}

// An animation gives its first frame, in its place on the canvas; around
// it the canvas is transparent, so white, whatever background colour the
// file suggests.  Cut short after that frame, it still gives it.
TEST(Webp, AnimacaoDaOPrimeiroQuadro)
{
    const GrayImage quadrado(16, 16, 0);
    // The second frame covers the whole canvas in black, so going on past the first frame would
    // leave no white at all.
    const GrayImage preta(48, 32, 0);
    const Bytes animacao = AnimacaoWebp(48, 32, {{testes::Webp(quadrado.view(), testes::kSemPerda), 8, 6},
                                                 {testes::Webp(preta.view(), testes::kSemPerda), 0, 0}});
    GrayImage esperado(48, 32, 255);
    // The 16 × 16 frame placed at (8, 6) covers columns 8 to 23 and rows 6 to 21.
    for (int y = 6; y < 22; ++y) {
        for (int x = 8; x < 24; ++x) {
            esperado(x, y) = 0;
        }
    }
    // Ten bytes off the end damage only the second frame, which comes last in the file.
    for (std::size_t corte : {std::size_t{0}, std::size_t{10}}) {
        SCOPED_TRACE(corte);
        const Lido l = Le(Bytes(animacao.begin(), animacao.end() - static_cast<std::ptrdiff_t>(corte)));
        EXPECT_EQ(l.erro, "");
        ASSERT_EQ(l.paginas.size(), 1U);
        EXPECT_EQ(Diferenca(l.paginas[0].Imagem, esperado), 0);
    }
}

// ---- TIFF layouts ----

TEST(Tiff, CadaLayout)
{
    const GrayImage g = Amostra(37, 21);
    const LayoutTiff casos[] = {
        {"bitonal-branco-zero", PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_NONE, false, 0},
        {"bitonal-grupo3", PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX3, false, 0},
        {"bitonal-preto-zero", PHOTOMETRIC_MINISBLACK, 1, 1, COMPRESSION_PACKBITS, false, 0},
        {"cinza-4", PHOTOMETRIC_MINISBLACK, 4, 1, COMPRESSION_NONE, false, 0},
        {"cinza-8-lzw", PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_LZW, false, 0},
        {"cinza-16", PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_ADOBE_DEFLATE, false, 0},
        {"cinza-8-branco-zero", PHOTOMETRIC_MINISWHITE, 8, 1, COMPRESSION_NONE, false, 0},
        {"rgb-8", PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, false, 1},
        {"rgb-16", PHOTOMETRIC_RGB, 16, 3, COMPRESSION_NONE, false, 1},
        {"paleta", PHOTOMETRIC_PALETTE, 8, 1, COMPRESSION_NONE, false, 1},
        {"cinza-ladrilhos", PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_ADOBE_DEFLATE, true, 1},
        {"rgb-ladrilhos", PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE, true, 1},
        {"ycbcr-jpeg", PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG, false, 24},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const GrayImage esperado = c.bits == 1 ? Limiar(g) : c.bits < 8 ? Quantiza(g, c.bits) : g;
        // A bitonal source is thresholded before writing because the packing truncates: at 1 bit,
        // v * 1 / 255 is 1 only for 255, so a grey of 200 would be stored black while Limiar
        // expects white.
        GrayImage fonte = c.bits == 1 ? Limiar(g) : g;
        const Lido l = Le(TiffDe(fonte, c));
        EXPECT_EQ(l.erro, "");
        ASSERT_EQ(l.paginas.size(), 1U);
        EXPECT_EQ(l.paginas[0].Erro, "");
        EXPECT_LE(Diferenca(l.paginas[0].Imagem, esperado), c.tolerancia);
    }
}

TEST(Tiff, OrientacaoAplicadaUmaVez)
{
    // Rows decoded by this code and rows through libtiff's RGBA interface
    // (tiles) both come out as stored, then turned once.
    const GrayImage g = Amostra(37, 21);
    const LayoutTiff layouts[] = {
        {"orientacao-faixas", PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_NONE, false, 0},
        {"orientacao-ladrilhos", PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_NONE, true, 0},
    };
    for (const auto& l : layouts) {
        for (int orientacao : {2, 3, 4, 6, 8}) {
            SCOPED_TRACE(std::string(l.nome) + " " + std::to_string(orientacao));
            GrayImage esperado = g;
            // The expected picture is made with the same function the decoders share, so this test
            // is about how many times the turn is applied. Turned twice, orientation 2 would look
            // as stored and 6 would be upside down.
            detalhe::AplicaOrientacao(esperado, orientacao);
            const Lido lido = Le(TiffDe(g, l, orientacao));
            ASSERT_EQ(lido.paginas.size(), 1U);
            EXPECT_EQ(Diferenca(lido.paginas[0].Imagem, esperado), 0);
        }
    }
}

TEST(Tiff, PaginaEstragadaNaoImpedeAsSeguintes)
{
    const GrayImage a = Amostra(40, 20);
    const GrayImage b = Amostra(32, 32);
    const ImageView paginas[] = {a.view(), b.view(), a.view()};
    std::string erro;
    Bytes tiff;
    ASSERT_TRUE(CodificaTiff(paginas, true, tiff, erro));
    // Spoil the second page's compressed strip.
    const auto caminho = PastaTemporaria() / "estragada.tif";
    std::ofstream(caminho, std::ios::binary).write(reinterpret_cast<const char*>(tiff.data()),
                                                   static_cast<std::streamsize>(tiff.size()));
    TIFF* t = TIFFOpen(caminho.c_str(), "r");
    ASSERT_NE(t, nullptr);
    // libtiff counts directories from 0, so 1 is the second page. The library is used here only to
    // find where that page's strip lies.
    ASSERT_EQ(TIFFSetDirectory(t, 1), 1);
    std::uint64_t* inicios = nullptr;
    std::uint64_t* tamanhos = nullptr;
    ASSERT_EQ(TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &inicios), 1);
    ASSERT_EQ(TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &tamanhos), 1);
    // Copied out before TIFFClose, because the arrays belong to libtiff and go away with the
    // handle.
    const std::size_t inicio = inicios[0];
    const std::size_t tamanho = tamanhos[0];
    TIFFClose(t);
    // Overwritten in place: the file keeps its length, so the offsets of the other pages still
    // hold.
    std::fill_n(tiff.begin() + static_cast<std::ptrdiff_t>(inicio), tamanho, std::uint8_t{0});

    const Lido l = Le(tiff);
    // The file as a whole counts as read; the damage shows only in the second page's Erro, and the
    // third page still comes.
    EXPECT_EQ(l.erro, "");
    ASSERT_EQ(l.paginas.size(), 3U);
    EXPECT_EQ(l.paginas[0].Erro, "");
    EXPECT_EQ(l.paginas[1].Erro, "TIFF corrompido ou truncado");
    EXPECT_TRUE(l.paginas[1].Imagem.pixels.empty());
    EXPECT_EQ(l.paginas[2].Erro, "");
    EXPECT_EQ(Diferenca(l.paginas[2].Imagem, Limiar(a)), 0);
}

// ---- bad input ----

// A PNG that is only its signature and an IHDR of w × h.
Bytes CabecalhoPng(std::uint32_t w, std::uint32_t h)
{
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {w, h}) {
        for (int s = 24; s >= 0; s -= 8) {
            b.push_back(static_cast<std::uint8_t>(v >> s));
        }
    }
    // The rest of the header: 8 bits per sample, grey, and the usual compression, filter and no
    // interlacing.
    b.insert(b.end(), {8, 0, 0, 0, 0});
    // Starts at the type, after 8 bytes of signature and 4 of length, and covers 4 + 13 bytes. A
    // right CRC makes sure it is the declared size that gets refused, not a damaged chunk.
    const unsigned long crc = crc32(0, b.data() + 12, 17);
    for (int s = 24; s >= 0; s -= 8) {
        b.push_back(static_cast<std::uint8_t>(crc >> s));
    }
    return b;
}

// A JPEG whose frame header says w × h, with `bits` per sample.
Bytes JpegComTamanho(std::uint16_t w, std::uint16_t h, std::uint8_t bits = 8)
{
    Bytes j = JpegDe(Amostra(16, 16), 1, false);
    for (std::size_t i = 2; i + 8 < j.size(); ++i) {
        // 0xFFC0 opens a baseline frame header. Two bytes of length follow it, then the precision,
        // the height and the width, so the height is written first. The loop's bound keeps the
        // last of these writes inside the file.
        if (j[i] == 0xFF && j[i + 1] == 0xC0) {
            j[i + 4] = bits;
            j[i + 5] = static_cast<std::uint8_t>(h >> 8);
            j[i + 6] = static_cast<std::uint8_t>(h);
            j[i + 7] = static_cast<std::uint8_t>(w >> 8);
            j[i + 8] = static_cast<std::uint8_t>(w);
            break;
        }
    }
    return j;
}

// A one-page TIFF whose only directory says w × h, 8-bit grey, one strip.
Bytes CabecalhoTiff(std::uint32_t w, std::uint32_t h)
{
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto poe16 = [&](unsigned v) { b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); };
    const auto poe32 = [&](std::uint32_t v) {
        for (int s = 0; s < 32; s += 8) {
            b.push_back(static_cast<std::uint8_t>(v >> s));
        }
    };
    // Entries stand in rising order of tag, as TIFF requires. They describe one uncompressed strip
    // of 16 bytes at offset 200 that holds all the rows.
    const std::pair<unsigned, std::uint32_t> entradas[] = {
        {256, w}, {257, h}, {258, 8}, {259, 1}, {262, 1}, {273, 200}, {277, 1}, {278, h}, {279, 16}};
    poe16(static_cast<unsigned>(std::size(entradas)));
    for (const auto& [tag, valor] : entradas) {
        poe16(tag);
        // Sizes, offsets and counts go as LONG (4), the others as SHORT (3). Writing a SHORT
        // through poe32 works because in little-endian order its value falls in the first half of
        // the field.
        poe16(tag == 256 || tag == 257 || tag == 273 || tag == 278 || tag == 279 ? 4 : 3);
        poe32(1);
        poe32(valor);
    }
    poe32(0);
    // The directory ends at byte 122, and this fills the file up to 208. The strip runs from 200
    // to 216, so even a 4 × 4 page finds only half of its data.
    b.resize(208, 0x80);
    return b;
}

// A WebP file that is only its first chunk, of type `pedaco` and holding
// `dados`, with the RIFF size right.
Bytes WebpSoComPedaco(const char* pedaco, const Bytes& dados)
{
    const auto poe32 = [](Bytes& b, std::size_t v) {
        for (int s = 0; s < 32; s += 8) {
            b.push_back(static_cast<std::uint8_t>(v >> s));
        }
    };
    Bytes b = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what comes after it: 4 bytes of "WEBP", 8 of chunk header and the data.
    // For the 10 bytes of a VP8X chunk that is 22.
    poe32(b, 4 + 8 + dados.size());
    b.insert(b.end(), {'W', 'E', 'B', 'P'});
    b.insert(b.end(), pedaco, pedaco + 4);
    poe32(b, dados.size());
    b.insert(b.end(), dados.begin(), dados.end());
    return b;
}

// The header of each first chunk, declaring w × h: the canvas of an
// extended file (VP8X), a lossless picture (VP8L), a lossy key frame ("VP8 ").
Bytes WebpComTamanho(const char* pedaco, std::uint32_t w, std::uint32_t h)
{
    const auto b = [](std::uint32_t v, int s) { return static_cast<std::uint8_t>(v >> s); };
    if (std::strcmp(pedaco, "VP8X") == 0) {
        // Four bytes of flags, then each side less one in 24 bits, low byte first: 40000 is stored
        // as 39999, the bytes 3F 9C 00.
        return WebpSoComPedaco(pedaco, {0, 0, 0, 0, b(w - 1, 0), b(w - 1, 8), b(w - 1, 16), b(h - 1, 0), b(h - 1, 8),
                                        b(h - 1, 16)});
    }
    if (std::strcmp(pedaco, "VP8L") == 0) {
        // Each side less one takes 14 bits, the height right above the width, after a signature
        // byte. No side above 16384 fits.
        const std::uint32_t v = (w - 1) | (h - 1) << 14;
        return WebpSoComPedaco(pedaco, {0x2F, b(v, 0), b(v, 8), b(v, 16), b(v, 24)});
    }
    // Three bytes of frame tag, the start code, then the sides as they are, not less one. That is
    // why the case with a width of 0 can be written only in this form.
    return WebpSoComPedaco(pedaco, {0x50, 0x02, 0, 0x9D, 0x01, 0x2A, b(w, 0), b(w, 8), b(h, 0), b(h, 8)});
}

TEST(EntradaRuim, MensagemEmPortuguesSemPagina)
{
    const GrayImage g = Amostra();
    std::string erro;
    Bytes png;
    Bytes jpeg;
    ASSERT_TRUE(CodificaPng(g.view(), 300, png, erro));
    ASSERT_TRUE(CodificaJpeg(g.view(), 90, jpeg, erro));
    const Bytes webp = testes::Webp(g.view(), 80);
    Bytes riffPequeno = testes::Webp(g.view(), testes::kSemPerda);
    riffPequeno[4] = 8; // the RIFF ends before the picture's chunk does
    riffPequeno[5] = riffPequeno[6] = riffPequeno[7] = 0;
    const auto corta = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); };
    const std::string limite = " pixels passa do limite de 100 megapixels";
    // The sizes follow what each header can hold: 40000 does not fit in VP8L or VP8, so 12000 ×
    // 9000 (108 megapixels) and 16000 × 9000 (144) go over the limit there. 10001 × 10000 is
    // barely over it.
    const struct {
        const char* nome;
        Bytes bytes;
        std::string erro;
    } casos[] = {
        {"vazio", {}, "arquivo vazio"},
        {"texto", {'o', 'l', 'a', '\n'}, "não é uma imagem PNG, JPEG, TIFF ou WebP"},
        {"png truncado", corta(png, png.size() / 2), "PNG truncado"},
        {"png só assinatura", corta(png, 8), "PNG truncado"},
        {"png 0 × 0", CabecalhoPng(0, 0), "imagem de 0 × 0, sem pixels"},
        {"png 40000 × 0", CabecalhoPng(40000, 0), "imagem de 40000 × 0, sem pixels"},
        {"png 40000 × 40000", CabecalhoPng(40000, 40000), "imagem de 40000 × 40000" + limite},
        {"png 10001 × 10000", CabecalhoPng(10001, 10000), "imagem de 10001 × 10000" + limite},
        {"png sem dados", CabecalhoPng(100, 100), "PNG truncado"},
        {"jpeg truncado", corta(jpeg, jpeg.size() / 2), "JPEG truncado"},
        {"jpeg só o começo", corta(jpeg, 3), "JPEG truncado"},
        {"jpeg 0 de altura", JpegComTamanho(16, 0), "imagem de 0 × 0, sem pixels"},
        {"jpeg 40000 × 40000", JpegComTamanho(40000, 40000), "imagem de 40000 × 40000" + limite},
        {"jpeg de 12 bits", JpegComTamanho(16, 16, 12), "JPEG com precisão não suportada (só 8 bits por amostra)"},
        {"tiff só o começo", {'I', 'I', 42, 0, 8, 0}, "TIFF corrompido ou truncado"},
        {"webp truncado", corta(webp, webp.size() / 2), "WebP truncado"},
        {"webp só a assinatura", corta(webp, 12), "WebP truncado"},
        {"webp cortado no cabeçalho", corta(webp, 24), "WebP truncado"},
        {"riff que não é webp", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "não é uma imagem PNG, JPEG, TIFF ou WebP"},
        {"webp de outro pedaço", WebpSoComPedaco("JUNK", {0, 0}), "WebP corrompido"},
        {"webp sem quadro", WebpComTamanho("VP8X", 64, 64), "WebP corrompido"},
        {"webp riff menor que o pedaço", riffPequeno, "WebP corrompido"},
        {"webp VP8X 40000 × 40000", WebpComTamanho("VP8X", 40000, 40000), "imagem de 40000 × 40000" + limite},
        {"webp VP8X 70000 × 70000", WebpComTamanho("VP8X", 70000, 70000), "imagem de 70000 × 70000" + limite},
        {"webp VP8L 12000 × 9000", WebpComTamanho("VP8L", 12000, 9000), "imagem de 12000 × 9000" + limite},
        {"webp VP8 16000 × 9000", WebpComTamanho("VP8 ", 16000, 9000), "imagem de 16000 × 9000" + limite},
        {"webp VP8 0 × 16", WebpComTamanho("VP8 ", 0, 16), "imagem de 0 × 16, sem pixels"},
    };
    for (const auto& c : casos) {
        const Lido l = Le(c.bytes);
        EXPECT_EQ(l.erro, c.erro) << c.nome;
        // A file refused as a whole must not call the callback at all, not even with an empty page
        // that carries the error.
        EXPECT_TRUE(l.paginas.empty()) << c.nome;
    }
}

TEST(EntradaRuim, PaginaTiffGrandeDemaisOuVazia)
{
    const struct {
        std::uint32_t w, h;
        std::string erro;
    } casos[] = {
        {40000, 40000, "imagem de 40000 × 40000 pixels passa do limite de 100 megapixels"},
        {4, 4, "TIFF corrompido ou truncado"}, // its strip claims 16 bytes past the end
    };
    for (const auto& c : casos) {
        const Lido l = Le(CabecalhoTiff(c.w, c.h));
        // Unlike the other formats, a TIFF reports an oversized picture on its page, since later
        // pages may still be good. So one page comes, with its message and no pixels.
        ASSERT_EQ(l.paginas.size(), 1U) << c.w;
        EXPECT_EQ(l.paginas[0].Erro, c.erro);
        EXPECT_TRUE(l.paginas[0].Imagem.pixels.empty());
    }
}

TEST(EntradaRuim, BytesAoAcasoNaoDerrubam)
{
    // Every prefix and a spoiled byte at each place of small valid files.
    const GrayImage g = Amostra(12, 9);
    const ImageView v[] = {g.view()};
    std::string erro;
    Bytes png, jpeg, tiff;
    ASSERT_TRUE(CodificaPng(g.view(), 300, png, erro));
    ASSERT_TRUE(CodificaJpeg(g.view(), 50, jpeg, erro));
    ASSERT_TRUE(CodificaTiff(v, true, tiff, erro));
    // WebP: lossy, lossless, an extended file with EXIF, an animation.
    const Bytes webp = testes::Webp(g.view(), 50);
    const Bytes webpSemPerda = testes::Webp(g.view(), testes::kSemPerda);
    const Bytes webpExif = WebpComExif(webp, ExifOrientacao(6, true));
    const Bytes webpAnimada = AnimacaoWebp(16, 12, {{webpSemPerda, 2, 2}, {webp, 0, 0}});
    for (const Bytes* b : std::initializer_list<const Bytes*>{&png, &jpeg, &tiff, &webp, &webpSemPerda, &webpExif,
                                                              &webpAnimada}) {
        // n serves both as the length of a prefix, from nothing to one byte short, and as the
        // place of the spoiled byte. The time grows with the square of the file's size, which is
        // why the picture is only 12 × 9.
        for (std::size_t n = 0; n < b->size(); ++n) {
            // The result is not looked at: a cut file may or may not still give a page, and the
            // point is that reading it does not crash.
            Le(Bytes(b->begin(), b->begin() + static_cast<std::ptrdiff_t>(n)));
            Bytes estragado = *b;
            // XOR with a value other than zero changes the byte whatever it was, so each round
            // really damages the file.
            estragado[n] = static_cast<std::uint8_t>(estragado[n] ^ 0xA5);
            const Lido l = Le(estragado);
            for (const auto& p : l.paginas) {
                // A page holds either a message or pixels, never both and never neither, however
                // the file was damaged.
                EXPECT_TRUE(p.Erro.empty() != p.Imagem.pixels.empty());
            }
        }
    }
}

// ---- files ----

TEST(Arquivo, ErrosDoSistemaEmPortugues)
{
    const auto pasta = PastaTemporaria();
    const GrayImage g = Amostra();
    std::string erro;
    Bytes png;
    ASSERT_TRUE(CodificaPng(g.view(), 300, png, erro));
    std::ofstream(pasta / "bom.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                            static_cast<std::streamsize>(png.size()));
    // Creates a file of no bytes, which must be answered before an attempt to map it.
    std::ofstream(pasta / "vazio.png").close();
    // The directory case opens without error and is caught only by its type, whereas the last path
    // treats a regular file as a folder and already fails to open.
    const struct {
        std::string caminho;
        std::string erro;
        std::size_t paginas;
    } casos[] = {
        {(pasta / "bom.png").string(), "", 1},
        {(pasta / "nao-existe.png").string(), "arquivo não encontrado", 0},
        {pasta.string(), "é um diretório, não um arquivo", 0},
        {(pasta / "vazio.png").string(), "arquivo vazio", 0},
        {(pasta / "bom.png" / "x").string(), "parte do caminho não é um diretório", 0},
    };
    for (const auto& c : casos) {
        std::size_t paginas = 0;
        // Counting the calls tells apart a file that was read from one that failed without giving
        // a page.
        EXPECT_EQ(LeArquivoImagem(c.caminho, [&](PaginaImagem&&) { ++paginas; }), c.erro) << c.caminho;
        EXPECT_EQ(paginas, c.paginas) << c.caminho;
    }
}

} // namespace

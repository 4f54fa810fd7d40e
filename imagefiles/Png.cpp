// PNG with libpng.  libpng reports errors by longjmp: every function that
// calls setjmp here holds plain C state only, and every C++ object lives in
// the callers, which the jump never crosses.
#include "Decoders.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace cmc7 {
namespace {

struct EstadoPng {
    const std::uint8_t* dados;
    std::size_t tamanho;
    std::size_t posicao;
    bool truncado;
    std::vector<std::uint8_t>* saida; // when writing
};

void ErroPng(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void AvisoPng(png_structp, png_const_charp) {}

void LePngBytes(png_structp png, png_bytep destino, std::size_t n)
{
    auto* e = static_cast<EstadoPng*>(png_get_io_ptr(png));
    if (e->tamanho - e->posicao < n) {
        e->truncado = true;
        png_error(png, "truncated");
    }
    std::memcpy(destino, e->dados + e->posicao, n);
    e->posicao += n;
}

void EscrevePngBytes(png_structp png, png_bytep origem, std::size_t n)
{
    auto* e = static_cast<EstadoPng*>(png_get_io_ptr(png));
    bool falhou = false;
    try {
        e->saida->insert(e->saida->end(), origem, origem + n);
    } catch (...) {
        falhou = true;
    }
    if (falhou) {
        png_error(png, "out of memory");
    }
}

void DescarregaPng(png_structp) {}

// Reads the header and asks libpng for 8-bit grey, composed over white
// where the picture has transparency.
int CabecalhoPng(png_structp png, png_infop info, png_uint_32* largura, png_uint_32* altura, int* passadas,
                 std::size_t* bytesPorLinha)
{
    if (setjmp(png_jmpbuf(png))) {
        return 1;
    }
    png_read_info(png, info);
    *largura = png_get_image_width(png, info);
    *altura = png_get_image_height(png, info);
    const int tipo = png_get_color_type(png, info);
    const int bits = png_get_bit_depth(png, info);
    if (tipo == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (tipo == PNG_COLOR_TYPE_GRAY && bits < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(png);
    }
    if (bits == 16) {
        png_set_scale_16(png);
    }
    if ((tipo & PNG_COLOR_MASK_COLOR) != 0) {
        png_set_rgb_to_gray_fixed(png, PNG_ERROR_ACTION_NONE, -1, -1);
    }
    png_color_16 branco{};
    branco.red = branco.green = branco.blue = branco.gray = 255;
    png_set_background_fixed(png, &branco, PNG_BACKGROUND_GAMMA_SCREEN, 0, PNG_FP_1);
    *passadas = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *bytesPorLinha = png_get_rowbytes(png, info);
    return 0;
}

int LinhasPng(png_structp png, std::uint8_t* pixels, png_uint_32 largura, png_uint_32 altura, int passadas)
{
    if (setjmp(png_jmpbuf(png))) {
        return 1;
    }
    for (int p = 0; p < passadas; ++p) {
        for (png_uint_32 y = 0; y < altura; ++y) {
            png_read_row(png, pixels + static_cast<std::size_t>(y) * largura, nullptr);
        }
    }
    return 0;
}

// The chunks after the picture's rows, where an eXIf chunk may also lie.
// A file cut short there has given its pixels already: 1 says so, and only
// what came before counts.
int FimPng(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png))) {
        return 1;
    }
    png_read_end(png, info);
    return 0;
}

// The orientation the eXIf chunk gives, 1 without one.  The chunk holds the
// TIFF structure that follows "Exif\0\0" in a JPEG's APP1 segment, and is
// read the same way.
int OrientacaoPng(png_structp png, png_infop info)
{
    png_uint_32 tamanho = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &tamanho, &exif) == 0 || exif == nullptr) {
        return 1;
    }
    std::vector<std::uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), exif, exif + tamanho);
    return detalhe::OrientacaoExif(app1);
}

std::uint32_t Grande32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

struct LeitorPng {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~LeitorPng() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

struct EscritorPng {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~EscritorPng() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

int GravaPng(png_structp png, png_infop info, ImageView imagem, double dpi)
{
    if (setjmp(png_jmpbuf(png))) {
        return 1;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(imagem.width), static_cast<png_uint_32>(imagem.height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (dpi > 0) {
        const auto porMetro = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
        png_set_pHYs(png, info, porMetro, porMetro, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    for (int y = 0; y < imagem.height; ++y) {
        png_write_row(png, imagem.row(y));
    }
    png_write_end(png, info);
    return 0;
}

} // namespace

namespace detalhe {

std::string LePng(std::span<const std::uint8_t> bytes, const Paginas& cadaPagina)
{
    // The header's size is checked before libpng sees it: libpng refuses
    // a side of 0 in its own words, and the size limit costs nothing here.
    static constexpr std::uint8_t kIhdr[4] = {'I', 'H', 'D', 'R'};
    if (bytes.size() < 8 + 8 + 13) {
        return "PNG truncado";
    }
    if (std::memcmp(bytes.data() + 12, kIhdr, 4) != 0) {
        return "PNG corrompido";
    }
    const std::string dimensoes = ConfereDimensoes(Grande32(bytes.data() + 16), Grande32(bytes.data() + 20));
    if (!dimensoes.empty()) {
        return dimensoes;
    }

    EstadoPng estado{bytes.data(), bytes.size(), 0, false, nullptr};
    LeitorPng leitor;
    leitor.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &estado, ErroPng, AvisoPng);
    if (leitor.png == nullptr) {
        return "memória insuficiente para decodificar a imagem";
    }
    leitor.info = png_create_info_struct(leitor.png);
    if (leitor.info == nullptr) {
        return "memória insuficiente para decodificar a imagem";
    }
    png_set_read_fn(leitor.png, &estado, LePngBytes);
    png_set_user_limits(leitor.png, 0x7FFFFFFF, 0x7FFFFFFF);
    // A broken checksum in an ancillary chunk does not spoil the pixels.
    png_set_crc_action(leitor.png, PNG_CRC_QUIET_USE, PNG_CRC_DEFAULT);

    png_uint_32 largura = 0;
    png_uint_32 altura = 0;
    int passadas = 1;
    std::size_t bytesPorLinha = 0;
    const auto falha = [&] { return estado.truncado ? "PNG truncado" : "PNG corrompido"; };
    if (CabecalhoPng(leitor.png, leitor.info, &largura, &altura, &passadas, &bytesPorLinha) != 0) {
        return falha();
    }
    if (bytesPorLinha != largura) {
        return "PNG em formato não suportado";
    }
    PaginaImagem pagina;
    pagina.Imagem = GrayImage(static_cast<int>(largura), static_cast<int>(altura));
    if (LinhasPng(leitor.png, pagina.Imagem.pixels.data(), largura, altura, passadas) != 0) {
        return falha();
    }
    // The orientation, as a JPEG's: an eXIf chunk before the rows has been
    // read with the header, one after them (which writers may also put
    // there) comes with the end.
    (void)FimPng(leitor.png, leitor.info);
    detalhe::AplicaOrientacao(pagina.Imagem, OrientacaoPng(leitor.png, leitor.info));
    cadaPagina(std::move(pagina));
    return {};
}

} // namespace detalhe

bool CodificaPng(ImageView imagem, double dpi, std::vector<std::uint8_t>& saida, std::string& erro)
{
    if (imagem.empty()) {
        erro = "imagem vazia";
        return false;
    }
    if (!std::isfinite(dpi) || dpi < 0 || dpi > 1e6) {
        erro = "resolução inválida";
        return false;
    }
    saida.clear();
    EstadoPng estado{nullptr, 0, 0, false, &saida};
    EscritorPng escritor;
    escritor.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &estado, ErroPng, AvisoPng);
    if (escritor.png == nullptr || (escritor.info = png_create_info_struct(escritor.png)) == nullptr) {
        erro = "memória insuficiente";
        return false;
    }
    png_set_write_fn(escritor.png, &estado, EscrevePngBytes, DescarregaPng);
    if (GravaPng(escritor.png, escritor.info, imagem, dpi) != 0) {
        saida.clear();
        erro = "não foi possível gerar o PNG";
        return false;
    }
    return true;
}

} // namespace cmc7

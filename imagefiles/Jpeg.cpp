// JPEG with libjpeg-turbo, decoded straight to grey.  libjpeg's error exit
// would end the program: it jumps back here instead, and every function that
// calls setjmp holds plain C state only.
#include "Decoders.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jerror.h>
#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstdlib>

namespace cmc7 {
namespace {

// The handlers get only the `jpeg_error_mgr*` and cast it back to reach the rest, which works only
// while `base` stays the first member.
struct ErroJpeg {
    jpeg_error_mgr base;
    std::jmp_buf salto;
    bool truncado;
    int codigo;
};

// libjpeg does not expect this handler to return. The jump lands in the function that last ran
// setjmp on `salto`, so the functions below arm it again before their libjpeg calls: a jump into
// one that has already returned is undefined.
void SaiJpeg(j_common_ptr c)
{
    auto* e = reinterpret_cast<ErroJpeg*>(c->err);
    e->codigo = c->err->msg_code;
    std::longjmp(e->salto, 1);
}

// Warnings are not printed; the end of the data before the end of the
// picture marks the file as truncated.
void MensagemJpeg(j_common_ptr c, int nivel)
{
    auto* e = reinterpret_cast<ErroJpeg*>(c->err);
    // Warnings come with level -1, traces with 0 or more. At the end of the data libjpeg supplies
    // an end marker itself and carries on, so without this flag a cut file would pass for a whole
    // one.
    if (nivel < 0 && c->err->msg_code == JWRN_JPEG_EOF) {
        e->truncado = true;
    }
}

ErroJpeg* Prepara(jpeg_error_mgr* base)
{
    jpeg_std_error(base);
    // The handlers go in after jpeg_std_error, which fills in the whole table and would overwrite
    // them.
    base->error_exit = SaiJpeg;
    base->emit_message = MensagemJpeg;
    auto* e = reinterpret_cast<ErroJpeg*>(base);
    e->truncado = false;
    e->codigo = 0;
    return e;
}

int CabecalhoJpeg(jpeg_decompress_struct* c, ErroJpeg* e)
{
    if (setjmp(e->salto)) {
        return 1;
    }
    jpeg_read_header(c, TRUE);
    return 0;
}

int IniciaJpeg(jpeg_decompress_struct* c, ErroJpeg* e)
{
    if (setjmp(e->salto)) {
        return 1;
    }
    jpeg_start_decompress(c);
    return 0;
}

// Rows straight into the grey picture; CMYK pictures (which libjpeg does
// not turn into grey) go through `cmyk`, a row of four bytes a pixel.
int LinhasJpeg(jpeg_decompress_struct* c, ErroJpeg* e, std::uint8_t* pixels, JSAMPLE* cmyk)
{
    if (setjmp(e->salto)) {
        return 1;
    }
    const std::size_t largura = c->output_width;
    while (c->output_scanline < c->output_height) {
        std::uint8_t* destino = pixels + static_cast<std::size_t>(c->output_scanline) * largura;
        JSAMPROW linha = cmyk != nullptr ? cmyk : destino;
        if (jpeg_read_scanlines(c, &linha, 1) != 1) {
            return 1;
        }
        if (cmyk != nullptr) {
            // Adobe's CMYK JPEGs store ink inverted: 255 is no ink.
            for (std::size_t x = 0; x < largura; ++x) {
                const unsigned k = cmyk[4 * x + 3];
                const unsigned r = cmyk[4 * x] * k;
                const unsigned g = cmyk[4 * x + 1] * k;
                const unsigned b = cmyk[4 * x + 2] * k;
                // The weights add up to 256 and each product reaches at most 255 * 255, so the
                // divisor brings the result back to 0..255: with no ink, 256 * 65025 / 65280 =
                // 255; with k = 0 it is 0. The largest sum, 16646400, fits in 32 bits.
                destino[x] = static_cast<std::uint8_t>((77 * r + 150 * g + 29 * b) / (256 * 255));
            }
        }
    }
    jpeg_finish_decompress(c);
    return 0;
}

struct Descompressor {
    jpeg_decompress_struct c{};
    bool criado = false;
    ~Descompressor()
    {
        if (criado) {
            jpeg_destroy_decompress(&c);
        }
    }
};

int CriaDescompressor(jpeg_decompress_struct* c, ErroJpeg* e, const std::uint8_t* dados, std::size_t tamanho)
{
    if (setjmp(e->salto)) {
        return 1;
    }
    jpeg_create_decompress(c);
    // The source keeps a pointer to `dados`, not a copy, so the bytes must outlive the decoding.
    jpeg_mem_src(c, dados, static_cast<unsigned long>(tamanho));
    // Asked for before the header is read, since libjpeg otherwise drops the APP1 segments, where
    // Exif lies; 0xFFFF keeps them at full length.
    jpeg_save_markers(c, JPEG_APP0 + 1, 0xFFFF);
    return 0;
}

struct Compressor {
    jpeg_compress_struct c{};
    bool criado = false;
    // Starts out null so that libjpeg allocates it, with malloc: hence std::free and not delete[].
    unsigned char* buffer = nullptr;
    unsigned long tamanho = 0;
    ~Compressor()
    {
        if (criado) {
            jpeg_destroy_compress(&c);
        }
        std::free(buffer);
    }
};

int GravaJpeg(Compressor* z, ErroJpeg* e, ImageView imagem, int qualidade, unsigned dpi)
{
    if (setjmp(e->salto)) {
        return 1;
    }
    jpeg_create_compress(&z->c);
    // Set here, not by the caller, so that a jump from a later step still has the compressor
    // destroyed.
    z->criado = true;
    jpeg_mem_dest(&z->c, &z->buffer, &z->tamanho);
    z->c.image_width = static_cast<JDIMENSION>(imagem.width);
    z->c.image_height = static_cast<JDIMENSION>(imagem.height);
    z->c.input_components = 1;
    z->c.in_color_space = JCS_GRAYSCALE;
    // Needs in_color_space already set, and resets the quality tables and the density, so those
    // two come after it.
    jpeg_set_defaults(&z->c);
    jpeg_set_quality(&z->c, qualidade, TRUE);
    if (dpi > 0) {
        z->c.density_unit = 1; // dots per inch, in the JFIF header
        z->c.X_density = static_cast<UINT16>(dpi);
        z->c.Y_density = static_cast<UINT16>(dpi);
    }
    jpeg_start_compress(&z->c, TRUE);
    while (z->c.next_scanline < z->c.image_height) {
        JSAMPROW linha = const_cast<JSAMPLE*>(imagem.row(static_cast<int>(z->c.next_scanline)));
        jpeg_write_scanlines(&z->c, &linha, 1);
    }
    jpeg_finish_compress(&z->c);
    return 0;
}

} // namespace

namespace detalhe {

std::string LeJpeg(std::span<const std::uint8_t> bytes, const Paginas& cadaPagina)
{
    Descompressor d;
    ErroJpeg erro{};
    ErroJpeg* e = Prepara(&erro.base);
    // Set before creation, which already reports its own errors through it.
    d.c.err = &erro.base;
    // The specific libjpeg codes are told first; only then does truncation decide between the two
    // general messages.
    const auto falha = [&]() -> std::string {
        if (e->codigo == JERR_EMPTY_IMAGE) {
            return "imagem de 0 × 0, sem pixels";
        }
        if (e->codigo == JERR_OUT_OF_MEMORY) {
            return "memória insuficiente para decodificar a imagem";
        }
        if (e->codigo == JERR_BAD_PRECISION) {
            return "JPEG com precisão não suportada (só 8 bits por amostra)";
        }
        return e->truncado ? "JPEG truncado" : "JPEG corrompido";
    };
    if (CriaDescompressor(&d.c, e, bytes.data(), bytes.size()) != 0) {
        return falha();
    }
    d.criado = true;
    if (CabecalhoJpeg(&d.c, e) != 0) {
        return falha();
    }
    // Checked before decompression starts, so that a refused size never reaches the allocation of
    // the picture.
    const std::string dimensoes = ConfereDimensoes(d.c.image_width, d.c.image_height);
    if (!dimensoes.empty()) {
        return dimensoes;
    }
    int orientacao = 1;
    // APP1 also carries other data, such as XMP, so a segment that gives 1 does not end the
    // search: the first one that gives another value wins.
    for (jpeg_saved_marker_ptr m = d.c.marker_list; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) {
            orientacao = OrientacaoExif({m->data, m->data_length});
            if (orientacao != 1) {
                break;
            }
        }
    }
    const bool cmyk = d.c.jpeg_color_space == JCS_CMYK || d.c.jpeg_color_space == JCS_YCCK;
    d.c.out_color_space = cmyk ? JCS_CMYK : JCS_GRAYSCALE;
    if (IniciaJpeg(&d.c, e) != 0) {
        return falha();
    }
    PaginaImagem pagina;
    pagina.Imagem = GrayImage(static_cast<int>(d.c.output_width), static_cast<int>(d.c.output_height));
    std::vector<JSAMPLE> linhaCmyk(cmyk ? 4 * static_cast<std::size_t>(d.c.output_width) : 0);
    // A truncated file can get here with 0 returned and its missing part filled in by libjpeg, so
    // the flag is checked too; the page is then dropped and `cadaPagina` is not called.
    if (LinhasJpeg(&d.c, e, pagina.Imagem.pixels.data(), cmyk ? linhaCmyk.data() : nullptr) != 0 ||
        e->truncado) {
        return e->truncado ? "JPEG truncado" : falha();
    }
    AplicaOrientacao(pagina.Imagem, orientacao);
    cadaPagina(std::move(pagina));
    return {};
}

} // namespace detalhe

bool CodificaJpeg(ImageView imagem, int qualidade, std::vector<std::uint8_t>& saida, std::string& erro, double dpi)
{
    if (imagem.empty()) {
        erro = "imagem vazia";
        return false;
    }
    if (qualidade < 1 || qualidade > 100) {
        erro = "qualidade JPEG fora de 1 a 100: " + std::to_string(qualidade);
        return false;
    }
    // JFIF keeps whole dots per inch in 16 bits.
    if (!std::isfinite(dpi) || dpi < 0 || std::lround(dpi) > 65535) {
        erro = "resolução inválida";
        return false;
    }
    if (imagem.width > JPEG_MAX_DIMENSION || imagem.height > JPEG_MAX_DIMENSION) {
        erro = "imagem grande demais para JPEG (até " + std::to_string(JPEG_MAX_DIMENSION) + " pixels de lado)";
        return false;
    }
    Compressor z;
    ErroJpeg e{};
    z.c.err = &e.base;
    // Rounded to whole dots: 299.6 is written as 300, while 0.4 becomes 0 and leaves the density
    // at libjpeg's default.
    if (GravaJpeg(&z, Prepara(&e.base), imagem, qualidade, static_cast<unsigned>(std::lround(dpi))) != 0) {
        erro = e.codigo == JERR_OUT_OF_MEMORY ? "memória insuficiente" : "não foi possível gerar o JPEG";
        return false;
    }
    // Copied before `z` goes out of scope and frees the buffer; on the failures above `saida` is
    // left as it was.
    saida.assign(z.buffer, z.buffer + z.tamanho);
    return true;
}

} // namespace cmc7

// WebP with libwebp: the container read by libwebpdemux, the first frame
// decoded to RGB (RGBA when it has transparency) and made grey as libpng
// makes a PNG's colour and transparency in Png.cpp, so that a picture gives
// the same grey in either format.  An animation gives its first frame, as a
// viewer first shows it.  libwebp reports errors as status codes: nothing
// here jumps.
#include "Decoders.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace cmc7 {
namespace {

constexpr const char* kTruncado = "WebP truncado";
constexpr const char* kCorrompido = "WebP corrompido";
constexpr const char* kSemMemoria = "memória insuficiente para decodificar a imagem";

std::uint32_t Pequeno16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t Pequeno24(const std::uint8_t* p) { return Pequeno16(p) | static_cast<std::uint32_t>(p[2]) << 16; }

std::uint32_t Pequeno32(const std::uint8_t* p) { return Pequeno24(p) | static_cast<std::uint32_t>(p[3]) << 24; }

enum class Cabecalho { Lido, Truncado, Corrompido };

// The size the first chunk declares, read before libwebp sees the file:
// libwebp refuses a canvas of 2^32 pixels or more as a broken file, and the
// size limit should be named as such whatever the size.  The first chunk
// after "RIFF", its size and "WEBP" is VP8X (the canvas of an extended
// file), VP8L (a lossless picture alone) or "VP8 " (a lossy one).
Cabecalho TamanhoDeclarado(std::span<const std::uint8_t> b, std::uint32_t& largura, std::uint32_t& altura)
{
    if (b.size() < 12 + 8) {
        return Cabecalho::Truncado;
    }
    const std::uint8_t* pedaco = b.data() + 12;
    const std::uint8_t* dados = b.data() + 20;
    const std::size_t disponivel = b.size() - 20;
    if (std::memcmp(pedaco, "VP8X", 4) == 0) {
        // Flags, three reserved bytes, then width - 1 and height - 1 in 24 bits.
        if (disponivel < 10) {
            return Cabecalho::Truncado;
        }
        largura = 1 + Pequeno24(dados + 4);
        altura = 1 + Pequeno24(dados + 7);
        return Cabecalho::Lido;
    }
    if (std::memcmp(pedaco, "VP8L", 4) == 0) {
        // The signature 0x2F, then width - 1 and height - 1 in 14 bits each.
        if (disponivel < 5) {
            return Cabecalho::Truncado;
        }
        if (dados[0] != 0x2F) {
            return Cabecalho::Corrompido;
        }
        const std::uint32_t bits = Pequeno32(dados + 1);
        largura = 1 + (bits & 0x3FFF);
        altura = 1 + (bits >> 14 & 0x3FFF);
        return Cabecalho::Lido;
    }
    if (std::memcmp(pedaco, "VP8 ", 4) == 0) {
        // A key frame (the lowest bit of its 3-byte tag clear), the start
        // code 9D 01 2A, then width and height in 14 bits each.
        if (disponivel < 10) {
            return Cabecalho::Truncado;
        }
        if ((dados[0] & 1) != 0 || dados[3] != 0x9D || dados[4] != 0x01 || dados[5] != 0x2A) {
            return Cabecalho::Corrompido;
        }
        largura = Pequeno16(dados + 6) & 0x3FFF;
        altura = Pequeno16(dados + 8) & 0x3FFF;
        return Cabecalho::Lido;
    }
    return Cabecalho::Corrompido;
}

// libpng's grey for a colour, with the weights Png.cpp leaves it (6968,
// 23434 and 2366 of 32768, whose sum gives a grey pixel its own value),
// truncated as libpng does.  That is a PNG that names no colour space; for
// one that does (gAMA, sRGB) libpng works in linear light instead, while a
// WebP's ICC profile, if it has one, is not read.
std::uint8_t Cinza(unsigned r, unsigned g, unsigned b)
{
    return static_cast<std::uint8_t>((6968 * r + 23434 * g + 2366 * b) >> 15);
}

// Then, as libpng does after it, the grey composed over white, rounded.
std::uint8_t SobreBranco(unsigned cinza, unsigned alfa)
{
    return static_cast<std::uint8_t>((cinza * alfa + 255 * (255 - alfa) + 127) / 255);
}

struct Demux {
    WebPDemuxer* d = nullptr;
    ~Demux() { WebPDemuxDelete(d); }
};

// The orientation the EXIF chunk gives, 1 without one.  The chunk usually
// holds the bare TIFF structure, as a PNG's eXIf chunk does; some writers
// keep the "Exif\0\0" that begins a JPEG's APP1 segment.
int OrientacaoWebp(const WebPDemuxer* demux)
{
    static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    WebPChunkIterator pedaco;
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &pedaco) == 0) {
        return 1;
    }
    const std::span<const std::uint8_t> exif(pedaco.chunk.bytes, pedaco.chunk.size);
    int orientacao = 1;
    if (exif.size() >= 6 && std::memcmp(exif.data(), kExif, 6) == 0) {
        orientacao = detalhe::OrientacaoExif(exif);
    } else {
        std::vector<std::uint8_t> app1(sizeof kExif + exif.size());
        std::copy(std::begin(kExif), std::end(kExif), app1.begin());
        std::copy(exif.begin(), exif.end(), app1.begin() + sizeof kExif);
        orientacao = detalhe::OrientacaoExif(app1);
    }
    WebPDemuxReleaseChunkIterator(&pedaco);
    return orientacao;
}

std::string ErroDecodificacao(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA: return kTruncado;
    case VP8_STATUS_OUT_OF_MEMORY: return kSemMemoria;
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "WebP em formato não suportado";
    default: return kCorrompido;
    }
}

} // namespace

namespace detalhe {

std::string LeWebp(std::span<const std::uint8_t> bytes, const Paginas& cadaPagina)
{
    std::uint32_t largura = 0;
    std::uint32_t altura = 0;
    switch (TamanhoDeclarado(bytes, largura, altura)) {
    case Cabecalho::Truncado: return kTruncado;
    case Cabecalho::Corrompido: return kCorrompido;
    case Cabecalho::Lido: break;
    }
    const std::string dimensoes = ConfereDimensoes(largura, altura);
    if (!dimensoes.empty()) {
        return dimensoes;
    }

    // A file cut short is parsed as far as it goes: its first frame may be
    // whole, as a PNG's pixels may come before what was lost.
    const WebPData dados{bytes.data(), bytes.size()};
    WebPDemuxState estado = WEBP_DEMUX_PARSE_ERROR;
    Demux demux;
    demux.d = WebPDemuxPartial(&dados, &estado);
    if (demux.d == nullptr) {
        return estado == WEBP_DEMUX_PARSING_HEADER ? kTruncado : kCorrompido;
    }
    if (estado == WEBP_DEMUX_PARSING_HEADER || WebPDemuxGetI(demux.d, WEBP_FF_CANVAS_WIDTH) != largura ||
        WebPDemuxGetI(demux.d, WEBP_FF_CANVAS_HEIGHT) != altura) {
        return estado == WEBP_DEMUX_DONE ? kCorrompido : kTruncado;
    }
    WebPIterator quadro;
    if (WebPDemuxGetFrame(demux.d, 1, &quadro) == 0) {
        return estado == WEBP_DEMUX_DONE ? kCorrompido : kTruncado;
    }
    struct Solta {
        WebPIterator* i;
        ~Solta() { WebPDemuxReleaseIterator(i); }
    } solta{&quadro};
    if (quadro.complete == 0) {
        return kTruncado;
    }
    // libwebpdemux keeps every frame within the canvas; checked again here,
    // since the pixels are written where it says.
    if (quadro.width <= 0 || quadro.height <= 0 || quadro.x_offset < 0 || quadro.y_offset < 0 ||
        static_cast<std::uint64_t>(quadro.x_offset) + static_cast<std::uint64_t>(quadro.width) > largura ||
        static_cast<std::uint64_t>(quadro.y_offset) + static_cast<std::uint64_t>(quadro.height) > altura) {
        return kCorrompido;
    }

    // libwebp allocates the colour pixels itself, once the frame's own
    // headers have been read: a small file that only claims a large
    // picture fails before that.
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) {
        return "erro interno ao decodificar a imagem";
    }
    struct Libera {
        WebPDecBuffer* b;
        ~Libera() { WebPFreeDecBuffer(b); }
    } libera{&config.output};
    const bool alfa = quadro.has_alpha != 0;
    const std::size_t canais = alfa ? 4 : 3;
    config.output.colorspace = alfa ? MODE_RGBA : MODE_RGB;
    const VP8StatusCode status = WebPDecode(quadro.fragment.bytes, quadro.fragment.size, &config);
    if (status != VP8_STATUS_OK) {
        return ErroDecodificacao(status);
    }
    const WebPRGBABuffer& cor = config.output.u.RGBA;
    if (config.output.width != quadro.width || config.output.height != quadro.height || cor.rgba == nullptr) {
        return kCorrompido;
    }

    // Around the first frame of an animation the canvas is transparent,
    // and so white.
    PaginaImagem pagina;
    pagina.Imagem = GrayImage(static_cast<int>(largura), static_cast<int>(altura), 255);
    const auto w = static_cast<std::size_t>(quadro.width);
    for (int y = 0; y < quadro.height; ++y) {
        const std::uint8_t* origem = cor.rgba + static_cast<std::ptrdiff_t>(y) * cor.stride;
        std::uint8_t* destino = pagina.Imagem.row(quadro.y_offset + y) + quadro.x_offset;
        for (std::size_t x = 0; x < w; ++x, origem += canais) {
            const std::uint8_t cinza = Cinza(origem[0], origem[1], origem[2]);
            destino[x] = alfa ? SobreBranco(cinza, origem[3]) : cinza;
        }
    }
    AplicaOrientacao(pagina.Imagem, OrientacaoWebp(demux.d));
    cadaPagina(std::move(pagina));
    return {};
}

} // namespace detalhe

} // namespace cmc7

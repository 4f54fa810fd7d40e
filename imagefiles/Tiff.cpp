// TIFF with libtiff, every page in turn, from memory and into memory.
// libtiff's errors and warnings go to this handle's own handlers rather than
// standard error; a page that fails gives its own error and the next pages
// are still read.
#include "Decoders.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace cmc7 {
namespace {

// Bytes libtiff reads from or writes to.
struct Fluxo {
    // Reading sets dados and writing sets saida. The callbacks tell the two modes apart by whether
    // saida is null.
    const std::uint8_t* dados = nullptr;      // reading
    std::vector<std::uint8_t>* saida = nullptr; // writing
    // Fixed while reading; after each write it is brought up to saida->size(), so seeks from the
    // end and TamanhoFluxo stay right.
    std::uint64_t tamanho = 0;
    // May lie beyond tamanho after a seek: a read there gives 0 bytes, and a write fills the gap
    // with zeros through resize.
    std::uint64_t posicao = 0;
    bool errou = false; // an error since the last Limpa()
    bool faltaMemoria = false;
    char mensagem[256] = {}; // libtiff's own words, for debugging only

    // Keeps faltaMemoria and the old message; ErroTiff overwrites the message at the next error.
    void Limpa() { errou = false; }
};

// Gives a short count at the end of the data: with tamanho 100, posicao 90 and n 20 it copies 10
// bytes, and the next call returns 0.
tmsize_t LeFluxo(thandle_t h, void* destino, tmsize_t n)
{
    auto* f = static_cast<Fluxo*>(h);
    // Writing reads back what it wrote: a new page is linked to the last.
    const std::uint8_t* dados = f->saida != nullptr ? f->saida->data() : f->dados;
    // The position test also keeps the subtraction below from wrapping around when a seek went
    // past the end.
    if (dados == nullptr || n < 0 || f->posicao >= f->tamanho) {
        return 0;
    }
    const auto k = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), f->tamanho - f->posicao);
    std::memcpy(destino, dados + f->posicao, static_cast<std::size_t>(k));
    f->posicao += k;
    return static_cast<tmsize_t>(k);
}

// Overwrites in place or grows the vector, as a file would. With 100 bytes held, 8 bytes at
// position 96 make it 104 long, while 4 bytes at position 4 leave its size alone.
tmsize_t EscreveFluxo(thandle_t h, void* origem, tmsize_t n)
{
    auto* f = static_cast<Fluxo*>(h);
    if (f->saida == nullptr || n < 0) {
        return 0;
    }
    const auto k = static_cast<std::uint64_t>(n);
    // An exception must not pass through libtiff's C code, so a failed resize becomes a flag and a
    // count of 0, which libtiff takes as a write error.
    try {
        if (f->posicao + k > f->saida->size()) {
            f->saida->resize(static_cast<std::size_t>(f->posicao + k));
        }
    } catch (...) {
        f->faltaMemoria = true;
        return 0;
    }
    std::memcpy(f->saida->data() + f->posicao, origem, static_cast<std::size_t>(k));
    f->posicao += k;
    f->tamanho = f->saida->size();
    return n;
}

// A step of -20 from position 100 arrives as 2^64 - 20, and the sum wraps to 80.
toff_t BuscaFluxo(thandle_t h, toff_t deslocamento, int origem)
{
    auto* f = static_cast<Fluxo*>(h);
    std::uint64_t base = 0;
    if (origem == SEEK_CUR) {
        base = f->posicao;
    } else if (origem == SEEK_END) {
        base = f->tamanho;
    }
    // Offsets arrive unsigned; a step back wraps around, as in lseek.
    const std::uint64_t nova = base + deslocamento;
    // A step to before the start wraps to a value near 2^64 and is refused here, leaving posicao
    // as it was. The limit also keeps posicao + k in EscreveFluxo from overflowing.
    if (nova > (std::uint64_t{1} << 62)) {
        return static_cast<toff_t>(-1);
    }
    f->posicao = nova;
    return nova;
}

// Nothing to release: the Fluxo and its bytes belong to the caller of Abre and outlive the handle.
int FechaFluxo(thandle_t) { return 0; }
toff_t TamanhoFluxo(thandle_t h) { return static_cast<Fluxo*>(h)->tamanho; }
// Reading maps the bytes, which libtiff only reads (it maps files
// read-only itself).  Besides saving copies, this avoids libtiff 4.5
// misreading uncompressed tiles through its RGBA interface when the file is
// not mapped.
int MapeiaFluxo(thandle_t h, void** base, toff_t* tamanho)
{
    auto* f = static_cast<Fluxo*>(h);
    // Returning 0 makes libtiff fall back on LeFluxo and BuscaFluxo. A vector being written could
    // not be mapped anyway, since resize may move its bytes.
    if (f->saida != nullptr || f->dados == nullptr) {
        return 0;
    }
    *base = const_cast<std::uint8_t*>(f->dados);
    *tamanho = f->tamanho;
    return 1;
}
void DesmapeiaFluxo(thandle_t, void*, toff_t) {}

// Keeps the first message since Limpa(), as later ones tend to follow from it. The flag matters
// more: the decoders test it beside libtiff's return values, so an error reported by a call that
// still returns success fails the page.
int ErroTiff(TIFF*, void* dados, const char*, const char* formato, va_list args)
{
    auto* f = static_cast<Fluxo*>(dados);
    if (!f->errou) {
        std::vsnprintf(f->mensagem, sizeof f->mensagem, formato, args);
    }
    f->errou = true;
    return 1; // handled: nothing reaches standard error
}

// Warnings leave errou alone, so a page with odd but readable tags is still decoded.
int AvisoTiff(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The options are needed just until TIFFClientOpenExt returns, so Abre can free them on leaving.
struct Opcoes {
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    ~Opcoes() { TIFFOpenOptionsFree(o); }
};

// Closing a handle opened for writing may still write through the callbacks, so the Fluxo must be
// declared before the Tiff and thus destroyed after it.
struct Tiff {
    TIFF* t = nullptr;
    ~Tiff()
    {
        if (t != nullptr) {
            TIFFClose(t);
        }
    }
};

// Returns null on failure. The handle keeps the address of fluxo, both for the callbacks and for
// the error handler, so fluxo must not move or die before TIFFClose.
TIFF* Abre(Fluxo& fluxo, const char* modo)
{
    Opcoes opcoes;
    if (opcoes.o == nullptr) {
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(opcoes.o, ErroTiff, &fluxo);
    TIFFOpenOptionsSetWarningHandlerExtR(opcoes.o, AvisoTiff, &fluxo);
    // No single allocation beyond what the largest allowed page needs in
    // colour, whatever a corrupt header claims.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opcoes.o, static_cast<tmsize_t>(4 * MaxPixelsPorImagem + (1 << 20)));
    return TIFFClientOpenExt("imagem", modo, &fluxo, LeFluxo, EscreveFluxo, BuscaFluxo, FechaFluxo, TamanhoFluxo,
                             MapeiaFluxo, DesmapeiaFluxo, opcoes.o);
}

constexpr const char* kCorrompido = "TIFF corrompido ou truncado";

// The weights add up to 256 and 128 rounds to nearest, so a grey keeps its value: 255 gives (65280
// + 128) >> 8 = 255, with no overflow of the byte.
std::uint8_t Luminancia(unsigned r, unsigned g, unsigned b)
{
    return static_cast<std::uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
}

// A sample of `bits` bits (1, 2, 4, 8 or 16) as 0 to 255.
unsigned Amostra(const std::uint8_t* linha, std::size_t indice, unsigned bits)
{
    switch (bits) {
    case 16: { // in the host's byte order once libtiff has read it
        std::uint16_t v = 0;
        std::memcpy(&v, linha + 2 * indice, 2);
        return v >> 8U;
    }
    case 8: return linha[indice];
    default: {
        // Samples are packed from the highest bit down, and since 1, 2 and 4 divide 8 none
        // straddles two bytes. With bits 2 and index 5, bit is 10: byte 1, shifted right by 4. A
        // value of 2 then scales to 2 * 255 / 3 = 170.
        const std::size_t bit = indice * bits;
        const unsigned v = (linha[bit / 8] >> (8 - bits - bit % 8)) & ((1U << bits) - 1);
        return v * 255 / ((1U << bits) - 1);
    }
    }
}

// Pages stored row after row in the common layouts (bitonal fax, grey,
// RGB, palette; samples interleaved): decoded a row at a time.
bool LinhaALinha(TIFF* t, std::uint16_t fotometria, std::uint16_t bits, std::uint16_t amostras,
                 std::uint16_t planar, std::uint16_t compressao)
{
    // With a single sample per pixel the planar setting makes no difference, so it is tested for
    // several samples alone. JPEG goes to DecodificaRgba whatever its photometric tag says.
    if (TIFFIsTiled(t) != 0 || (planar != PLANARCONFIG_CONTIG && amostras > 1) ||
        compressao == COMPRESSION_JPEG || compressao == COMPRESSION_OJPEG) {
        return false;
    }
    switch (fotometria) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        // Samples beyond the first are accepted here, and beyond the third for RGB;
        // DecodificaLinhas steps over them, so transparency held there has no effect.
        return amostras >= 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
    case PHOTOMETRIC_RGB:
        return amostras >= 3 && (bits == 8 || bits == 16);
    case PHOTOMETRIC_PALETTE:
        // 16 bits are left out because DecodificaLinhas takes a palette index from a single byte.
        return amostras == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
    default:
        return false;
    }
}

// On failure the rows already decoded stay in imagem; DecodificaPagina discards them.
std::string DecodificaLinhas(TIFF* t, Fluxo& fluxo, GrayImage& imagem, std::uint16_t fotometria,
                             std::uint16_t bits, std::uint16_t amostras)
{
    // These will point into libtiff's own tables, valid while the page is current and not to be
    // freed here.
    std::uint16_t* mapa[3] = {nullptr, nullptr, nullptr};
    unsigned deslocaMapa = 8;
    if (fotometria == PHOTOMETRIC_PALETTE) {
        if (TIFFGetField(t, TIFFTAG_COLORMAP, &mapa[0], &mapa[1], &mapa[2]) == 0) {
            return "TIFF com paleta sem mapa de cores";
        }
        // Some writers store the map's entries in 8 bits rather than 16.
        const std::size_t n = std::size_t{1} << bits;
        // One entry of 256 or more proves a 16-bit map: 0xFF00 is then shifted to 255, while in an
        // 8-bit map 200 stays 200. An all-zero map counts as 8-bit and gives black either way.
        bool oitoBits = true;
        for (std::size_t i = 0; i < n && oitoBits; ++i) {
            oitoBits = mapa[0][i] < 256 && mapa[1][i] < 256 && mapa[2][i] < 256;
        }
        deslocaMapa = oitoBits ? 0 : 8;
    }
    const tmsize_t tamanhoLinha = TIFFScanlineSize(t);
    const std::size_t largura = static_cast<std::size_t>(imagem.width);
    const std::size_t amostrasLinha = largura * amostras;
    // The row libtiff will deliver must hold every sample read below: 10 bitonal pixels need 10
    // bits and get 2 bytes. Without this test inconsistent tags could make Amostra read past
    // linha.
    if (tamanhoLinha <= 0 || static_cast<std::uint64_t>(tamanhoLinha) * 8 < amostrasLinha * bits) {
        return kCorrompido;
    }
    std::vector<std::uint8_t> linha(static_cast<std::size_t>(tamanhoLinha));
    // Rows are asked for in rising order because compressed strips are decoded in sequence.
    for (int y = 0; y < imagem.height; ++y) {
        if (TIFFReadScanline(t, linha.data(), static_cast<std::uint32_t>(y), 0) < 0 || fluxo.errou) {
            return kCorrompido;
        }
        std::uint8_t* destino = imagem.row(y);
        for (std::size_t x = 0; x < largura; ++x) {
            const std::size_t i = x * amostras;
            switch (fotometria) {
            case PHOTOMETRIC_MINISWHITE:
                destino[x] = static_cast<std::uint8_t>(255 - Amostra(linha.data(), i, bits));
                break;
            case PHOTOMETRIC_MINISBLACK:
                destino[x] = static_cast<std::uint8_t>(Amostra(linha.data(), i, bits));
                break;
            case PHOTOMETRIC_RGB:
                destino[x] = Luminancia(Amostra(linha.data(), i, bits), Amostra(linha.data(), i + 1, bits),
                                        Amostra(linha.data(), i + 2, bits));
                break;
            default: {
                // The index must stay unscaled, so Amostra can't serve. With 4 bits and i = 3 it
                // lies in byte 1 with a shift of 0, the low half. It is below 2^bits, the length
                // of each colour table.
                std::size_t indice = linha[i * bits / 8];
                if (bits < 8) {
                    indice = (indice >> (8 - bits - (i * bits) % 8)) & ((1U << bits) - 1);
                }
                const auto cor = [&](int k) { return static_cast<unsigned>(mapa[k][indice]) >> deslocaMapa; };
                destino[x] = Luminancia(cor(0), cor(1), cor(2));
            }
            }
        }
    }
    return {};
}

// Any other layout libtiff knows (tiles, YCbCr, JPEG inside TIFF, CMYK,
// separate planes...) through its RGBA interface, a band of rows at a time.
std::string DecodificaRgba(TIFF* t, Fluxo& fluxo, GrayImage& imagem, std::uint32_t alturaBloco)
{
    char mensagem[1024] = {};
    if (TIFFRGBAImageOK(t, mensagem) == 0) {
        return "TIFF em formato de cor não suportado";
    }
    TIFFRGBAImage rgba{};
    // The 0 tells libtiff not to stop at the first read error; fluxo.errou catches such an error
    // after each band instead.
    if (TIFFRGBAImageBegin(&rgba, t, 0, mensagem) == 0) {
        return "TIFF em formato de cor não suportado";
    }
    // Declared after Begin has succeeded, so End runs on each later return and not for a failed
    // Begin.
    struct Termina {
        TIFFRGBAImage* r;
        ~Termina() { TIFFRGBAImageEnd(r); }
    } termina{&rgba};
    // Rows as stored: the orientation is applied afterwards, as for JPEG.
    rgba.req_orientation = rgba.orientation;
    const auto largura = static_cast<std::uint32_t>(imagem.width);
    const auto altura = static_cast<std::uint32_t>(imagem.height);
    // Keeps memory to one strip or tile row. A missing value of 0 becomes 1, and the huge default
    // for a page in one strip becomes the page's height. With 1000 rows in strips of 128 there are
    // 8 bands, the last of 104 rows.
    const std::uint32_t bloco = std::clamp<std::uint32_t>(alturaBloco, 1, altura);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(largura) * bloco);
    for (std::uint32_t y = 0; y < altura; y += bloco) {
        const std::uint32_t n = std::min(bloco, altura - y);
        rgba.row_offset = static_cast<int>(y);
        rgba.col_offset = 0;
        if (TIFFRGBAImageGet(&rgba, pixels.data(), largura, n) == 0 || fluxo.errou) {
            return kCorrompido;
        }
        for (std::uint32_t r = 0; r < n; ++r) {
            std::uint8_t* destino = imagem.row(static_cast<int>(y + r));
            const std::uint32_t* origem = pixels.data() + static_cast<std::size_t>(r) * largura;
            for (std::uint32_t x = 0; x < largura; ++x) {
                const std::uint32_t p = origem[x];
                // Premultiplied by alpha: what is transparent shows white.
                const unsigned cinza = Luminancia(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)) + 255U - TIFFGetA(p);
                // Black with alpha 128 gives 0 + 255 - 128 = 127, and an opaque pixel keeps its
                // luminance. The minimum stops a colour larger than its alpha from wrapping round
                // to dark.
                destino[x] = static_cast<std::uint8_t>(std::min(cinza, 255U));
            }
        }
    }
    return {};
}

// Decodes the directory libtiff is currently on. An empty string means success; on an error imagem
// is left empty.
std::string DecodificaPagina(TIFF* t, Fluxo& fluxo, GrayImage& imagem)
{
    std::uint32_t largura = 0;
    std::uint32_t altura = 0;
    if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &largura) == 0 || TIFFGetField(t, TIFFTAG_IMAGELENGTH, &altura) == 0) {
        return kCorrompido;
    }
    // Must come before the image is allocated and before the sizes are cast to int, since both
    // come straight from the file.
    std::string dimensoes = detalhe::ConfereDimensoes(largura, altura);
    if (!dimensoes.empty()) {
        return dimensoes;
    }
    std::uint16_t fotometria = PHOTOMETRIC_MINISWHITE;
    std::uint16_t bits = 1;
    std::uint16_t amostras = 1;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t compressao = COMPRESSION_NONE;
    std::uint16_t orientacao = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &amostras);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compressao);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientacao);
    // This tag has no default in libtiff, unlike those above, so its absence has to be handled
    // here.
    if (TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &fotometria) == 0) {
        // Bitonal pages without the tag are read as fax pages are.
        fotometria = amostras >= 3 ? PHOTOMETRIC_RGB : bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    }
    if (compressao != COMPRESSION_NONE && TIFFIsCODECConfigured(compressao) == 0) {
        return "TIFF com compressão não suportada (" + std::to_string(compressao) + ")";
    }
    imagem = GrayImage(static_cast<int>(largura), static_cast<int>(altura));
    std::string erro;
    if (LinhaALinha(t, fotometria, bits, amostras, planar, compressao)) {
        erro = DecodificaLinhas(t, fluxo, imagem, fotometria, bits, amostras);
    } else {
        // Bands as tall as a strip or tile start on its boundaries, so DecodificaRgba need not
        // decode the same one twice.
        std::uint32_t bloco = 0;
        if (TIFFIsTiled(t) != 0) {
            TIFFGetField(t, TIFFTAG_TILELENGTH, &bloco);
        } else {
            TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &bloco);
        }
        erro = DecodificaRgba(t, fluxo, imagem, bloco);
    }
    if (!erro.empty()) {
        imagem = GrayImage();
        return erro;
    }
    detalhe::AplicaOrientacao(imagem, orientacao);
    return {};
}

} // namespace

namespace detalhe {

// A page's own failure travels in PaginaImagem::Erro; the return value tells of the file, when it
// can't be opened or a later directory can't be read. The bytes must stay alive until this
// returns.
std::string LeTiff(std::span<const std::uint8_t> bytes, const Paginas& cadaPagina)
{
    Fluxo fluxo;
    fluxo.dados = bytes.data();
    fluxo.tamanho = bytes.size();
    Tiff tiff;
    tiff.t = Abre(fluxo, "r");
    if (tiff.t == nullptr) {
        return fluxo.faltaMemoria ? "memória insuficiente para decodificar a imagem" : kCorrompido;
    }
    // Opening has already read the first directory, so each turn decodes before moving on. Failed
    // pages are counted and passed on too, which keeps the numbers true to the file.
    for (int numero = 1;; ++numero) {
        PaginaImagem pagina;
        pagina.Pagina = numero;
        fluxo.Limpa();
        pagina.Erro = DecodificaPagina(tiff.t, fluxo, pagina.Imagem);
        cadaPagina(std::move(pagina));
        // Without this, an error in the page's pixels would be taken below for a failure to read
        // the next directory.
        fluxo.Limpa();
        // Returns 0 both after the last page and on a broken directory; errou tells the two apart.
        if (TIFFReadDirectory(tiff.t) == 0) {
            if (fluxo.errou) {
                return "a página " + std::to_string(numero + 1) + " do TIFF não pôde ser lida: " + kCorrompido;
            }
            return {};
        }
    }
}

} // namespace detalhe

// Writes bitonal Group 4 pages when grupo4 is true, otherwise lossless 8-bit grey. A dpi of 0
// leaves the resolution tags out. The arguments are checked before saida is cleared, so a refused
// call leaves its contents alone.
bool CodificaTiff(std::span<const ImageView> paginas, bool grupo4, std::vector<std::uint8_t>& saida,
                  std::string& erro, double dpi)
{
    if (paginas.empty()) {
        erro = "nenhuma página para gravar";
        return false;
    }
    if (!std::isfinite(dpi) || dpi < 0 || dpi > 1e6) {
        erro = "resolução inválida";
        return false;
    }
    for (const ImageView& p : paginas) {
        if (p.empty()) {
            erro = "imagem vazia";
            return false;
        }
    }
    saida.clear();
    Fluxo fluxo;
    fluxo.saida = &saida;
    {
        // The block ends before the final check so that the handle is closed first: closing may
        // still write, and a failure there must be seen.
        Tiff tiff;
        tiff.t = Abre(fluxo, "w");
        if (tiff.t == nullptr) {
            erro = "não foi possível gerar o TIFF";
            return false;
        }
        TIFF* t = tiff.t;
        // The page tags hold 16 bits, so the total, and the page's number counted from 0, stop at
        // 65535.
        const auto total = static_cast<std::uint16_t>(std::min<std::size_t>(paginas.size(), 65535));
        std::vector<std::uint8_t> linha;
        for (std::size_t i = 0; i < paginas.size(); ++i) {
            const ImageView& p = paginas[i];
            const auto largura = static_cast<std::uint32_t>(p.width);
            // Set again for each page, because TIFFWriteDirectory leaves a fresh directory behind.
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, largura);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(p.height));
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
            if (dpi > 0) {
                TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
                TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
                TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
            }
            if (paginas.size() > 1) {
                TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
                TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(std::min<std::size_t>(i, 65535)), total);
            }
            if (grupo4) {
                // As cheque scanners write: one strip a page, 1 for black.
                TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
                TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
                TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
                TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
                TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(p.height));
                // Rounded up to whole bytes: 10 pixels take 2.
                linha.assign((static_cast<std::size_t>(largura) + 7) / 8, 0);
            } else {
                TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
                TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
                // The predictor belongs to the codec, so libtiff accepts it once the compression
                // has been set.
                TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
                TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
                // Called last because libtiff works the strip height out from the row size, and so
                // from the width and bits set above.
                TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
                linha.resize(largura);
            }
            for (int y = 0; y < p.height; ++y) {
                const std::uint8_t* origem = p.row(y);
                if (grupo4) {
                    // Black bits are only ORed in below, so those of the previous row would
                    // otherwise remain.
                    std::fill(linha.begin(), linha.end(), std::uint8_t{0});
                    for (std::uint32_t x = 0; x < largura; ++x) {
                        // 127 becomes black and 128 white. Pixel 10 sets bit 0x80 >> 2 = 0x20 of
                        // byte 1.
                        if (origem[x] < 128) {
                            linha[x / 8] = static_cast<std::uint8_t>(linha[x / 8] | (0x80U >> (x % 8)));
                        }
                    }
                } else {
                    // Copied because TIFFWriteScanline takes a writable buffer and the caller's
                    // pixels are const.
                    std::copy(origem, origem + largura, linha.begin());
                }
                if (TIFFWriteScanline(t, linha.data(), static_cast<std::uint32_t>(y), 0) < 0) {
                    // Set by hand so that the checks below don't depend on libtiff having called
                    // ErroTiff.
                    fluxo.errou = true;
                    break;
                }
            }
            if (fluxo.errou || TIFFWriteDirectory(t) == 0) {
                fluxo.errou = true;
                break;
            }
        }
        if (!fluxo.errou) {
            TIFFFlush(t);
        }
    }
    // A partial file is never handed back: saida is emptied, and lack of memory is named ahead of
    // the general error it causes in libtiff.
    if (fluxo.errou || fluxo.faltaMemoria) {
        saida.clear();
        erro = fluxo.faltaMemoria ? "memória insuficiente" : "não foi possível gerar o TIFF";
        return false;
    }
    return true;
}

} // namespace cmc7

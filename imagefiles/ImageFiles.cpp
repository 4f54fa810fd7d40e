/*
 * Finds which picture format a run of bytes holds, hands it to that format's decoder and turns
 * failures into Portuguese texts. Control narrows as it goes: a path is opened and passed on as a
 * descriptor, a descriptor becomes one run of bytes, mapped for a regular file and otherwise read
 * whole, and those bytes are dispatched by their signature. The caller's callback goes along
 * unchanged to the decoder, and an empty text means success at each level. The helpers in detalhe
 * depend on none of this: they check sizes, read the EXIF orientation and turn a decoded picture.
 */
#include "ImageFiles.h"

#include "Decoders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cmc7 {

namespace detalhe {

std::string ConfereDimensoes(std::uint64_t largura, std::uint64_t altura)
{
    const std::string tamanho = std::to_string(largura) + " × " + std::to_string(altura);
    if (largura == 0 || altura == 0) {
        return "imagem de " + tamanho + ", sem pixels";
    }
    // Each side is below 2^32 in every format read here, so the product
    // does not overflow.
    if (largura * altura > MaxPixelsPorImagem) {
        // 10000 × 10000 is exactly the limit and passes; 10001 × 10000 is refused.
        return "imagem de " + tamanho + " pixels passa do limite de " +
               std::to_string(MaxPixelsPorImagem / 1'000'000) + " megapixels";
    }
    return {};
}

// Orientations 2 to 4 keep the sides and work in place; 5 to 8 need a second buffer. Calling it
// twice turns the picture twice, so a decoder must apply the tag once.
void AplicaOrientacao(GrayImage& imagem, int orientacao)
{
    const int w = imagem.width;
    const int h = imagem.height;
    if (orientacao < 2 || orientacao > 8 || w <= 0 || h <= 0) {
        return;
    }
    auto& p = imagem.pixels;
    const auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
    switch (orientacao) {
    case 2: // mirrored left to right
        for (int y = 0; y < h; ++y) {
            std::reverse(imagem.row(y), imagem.row(y) + w);
        }
        return;
    case 3: // turned half a turn
        // Reversing the whole buffer moves (x, y) to (w-1-x, h-1-y), which holds only because rows
        // follow each other without padding.
        std::reverse(p.begin(), p.end());
        return;
    case 4: // mirrored top to bottom
        // Stops at half the height: going on would swap the rows back. The middle row of an odd
        // height stays put.
        for (int y = 0; y < h / 2; ++y) {
            std::swap_ranges(imagem.row(y), imagem.row(y) + w, imagem.row(h - 1 - y));
        }
        return;
    default:
        break;
    }
    // 5 to 8 swap width and height: the picture is copied once.
    GrayImage girada(h, w);
    // girada is h wide and w high, so y runs to w and x to h. With 48 × 32 stored and orientation
    // 6, the stored (0, 0) lands at x = 31, y = 0, the top right corner.
    for (int y = 0; y < w; ++y) {
        std::uint8_t* destino = girada.row(y);
        for (int x = 0; x < h; ++x) {
            int sx = 0;
            int sy = 0;
            switch (orientacao) {
            case 5: sx = y; sy = x; break;                 // transposed
            case 6: sx = y; sy = h - 1 - x; break;         // to be turned clockwise
            case 7: sx = w - 1 - y; sy = h - 1 - x; break; // transposed the other way
            default: sx = w - 1 - y; sy = x; break;        // 8: to be turned anticlockwise
            }
            destino[x] = p[at(sx, sy)];
        }
    }
    imagem = std::move(girada);
}

int OrientacaoExif(std::span<const std::uint8_t> app1)
{
    static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    // Six bytes of name and eight of TIFF header: the reads of t[0] to t[7] below rely on this.
    if (app1.size() < 6 + 8 || std::memcmp(app1.data(), kExif, 6) != 0) {
        return 1;
    }
    const std::span<const std::uint8_t> t = app1.subspan(6); // a TIFF structure
    bool little = false;
    if (t[0] == 'I' && t[1] == 'I') {
        little = true;
    } else if (!(t[0] == 'M' && t[1] == 'M')) {
        return 1;
    }
    // Neither u16 nor u32 checks bounds, so each call must come after a test that its bytes exist.
    const auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? static_cast<std::uint32_t>(t[at] | t[at + 1] << 8)
                      : static_cast<std::uint32_t>(t[at] << 8 | t[at + 1]);
    };
    const auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? (u16(at) | u16(at + 2) << 16) : (u16(at) << 16 | u16(at + 2));
    };
    if (u16(2) != 42) {
        return 1;
    }
    const std::size_t ifd = u32(4);
    // The offset comes from the file and may be anything up to 2^32 - 1; comparing first keeps the
    // subtraction from wrapping.
    if (ifd > t.size() || t.size() - ifd < 2) {
        return 1;
    }
    const std::size_t entradas = u16(ifd);
    for (std::size_t i = 0; i < entradas; ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        // The entry count is not relied on: the scan ends at the first entry that does not fit in
        // twelve bytes.
        if (e > t.size() || t.size() - e < 12) {
            return 1;
        }
        // The first orientation tag found decides, even when its type, count or value is unusable
        // and the answer is 1.
        if (u16(e) == 0x0112) {
            // SHORT, count 1: the value sits in the first half of the field.
            const std::uint32_t v = u16(e + 2) == 3 && u32(e + 4) == 1 ? u16(e + 8) : 1;
            return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
        }
    }
    return 1;
}

} // namespace detalhe

FormatoImagem DetectaFormato(std::span<const std::uint8_t> inicio) noexcept
{
    // Input shorter than the signature matches nothing, so std::equal never reads past its end.
    const auto comeca = [&](std::initializer_list<std::uint8_t> assinatura) {
        return inicio.size() >= assinatura.size() &&
               std::equal(assinatura.begin(), assinatura.end(), inicio.begin());
    };
    if (comeca({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
        return FormatoImagem::Png;
    }
    if (comeca({0xFF, 0xD8, 0xFF})) {
        return FormatoImagem::Jpeg;
    }
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    if (comeca({'I', 'I', 42, 0}) || comeca({'M', 'M', 0, 42}) || comeca({'I', 'I', 43, 0}) ||
        comeca({'M', 'M', 0, 43})) {
        return FormatoImagem::Tiff;
    }
    // "RIFF", the size of what follows, then the form: WEBP (other RIFF
    // files hold sound or video).
    static constexpr std::uint8_t kWebp[4] = {'W', 'E', 'B', 'P'};
    if (comeca({'R', 'I', 'F', 'F'}) && inicio.size() >= 12 &&
        std::equal(std::begin(kWebp), std::end(kWebp), inicio.begin() + 8)) {
        return FormatoImagem::Webp;
    }
    return FormatoImagem::Desconhecido;
}

std::string LeBytesImagem(std::span<const std::uint8_t> bytes,
                          const std::function<void(PaginaImagem&&)>& cadaPagina)
{
    if (bytes.empty()) {
        return "arquivo vazio";
    }
    try {
        // An unknown signature leaves the switch for the message at the end of the function.
        switch (DetectaFormato(bytes)) {
        case FormatoImagem::Png: return detalhe::LePng(bytes, cadaPagina);
        case FormatoImagem::Jpeg: return detalhe::LeJpeg(bytes, cadaPagina);
        case FormatoImagem::Tiff: return detalhe::LeTiff(bytes, cadaPagina);
        case FormatoImagem::Webp: return detalhe::LeWebp(bytes, cadaPagina);
        case FormatoImagem::Desconhecido: break;
        }
    } catch (const std::bad_alloc&) {
        return "memória insuficiente para decodificar a imagem";
    } catch (...) {
        return "erro interno ao decodificar a imagem";
    }
    return "não é uma imagem PNG, JPEG, TIFF ou WebP";
}

namespace {

// Mostly given errno; LeDescritorImagem also passes EISDIR itself, since opening a directory for
// reading succeeds.
std::string ErroDeArquivo(int erro)
{
    switch (erro) {
    case ENOENT: return "arquivo não encontrado";
    case EBADF: return "descritor fechado";
    case EACCES:
    case EPERM: return "permissão negada";
    case EISDIR: return "é um diretório, não um arquivo";
    case ENOTDIR: return "parte do caminho não é um diretório";
    case ENOMEM: return "memória insuficiente";
    case EIO: return "erro de entrada e saída";
    case ELOOP: return "ligações simbólicas demais no caminho";
    case ENAMETOOLONG: return "nome de arquivo longo demais";
    case EMFILE:
    case ENFILE: return "arquivos abertos demais";
    default: return "não foi possível ler o arquivo (erro do sistema " + std::to_string(erro) + ")";
    }
}

// Compressed pictures larger than this are not read from a pipe.
constexpr std::size_t kMaxBytesDeFluxo = std::size_t{1} << 30;

} // namespace

std::string LeArquivoImagem(const std::string& caminho,
                            const std::function<void(PaginaImagem&&)>& cadaPagina)
{
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return ErroDeArquivo(errno);
    }
    // Closes the descriptor once LeDescritorImagem has returned, which leaves it open for its
    // callers.
    struct Fecha {
        int fd;
        ~Fecha() { ::close(fd); }
    } fecha{fd};
    return LeDescritorImagem(fd, cadaPagina);
}

std::string LeDescritorImagem(int fd, const std::function<void(PaginaImagem&&)>& cadaPagina)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return ErroDeArquivo(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return ErroDeArquivo(EISDIR);
    }
    if (S_ISREG(st.st_mode)) {
        // mmap refuses a length of zero, so an empty file is answered before it.
        if (st.st_size == 0) {
            return "arquivo vazio";
        }
        const auto tamanho = static_cast<std::size_t>(st.st_size);
        // Offset 0 maps the file from its start, wherever the descriptor's position is.
        void* mapa = ::mmap(nullptr, tamanho, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapa != MAP_FAILED) {
            // The mapping lasts until LeBytesImagem returns, so the callbacks run while the bytes
            // are still there.
            struct Desmapeia {
                void* p;
                std::size_t n;
                ~Desmapeia() { ::munmap(p, n); }
            } desmapeia{mapa, tamanho};
            return LeBytesImagem({static_cast<const std::uint8_t*>(mapa), tamanho}, cadaPagina);
        }
        // Files that cannot be mapped are read like a pipe.
    }
    std::vector<std::uint8_t> bytes;
    try {
        std::uint8_t bloco[65536];
        for (;;) {
            const ssize_t n = ::read(fd, bloco, sizeof bloco);
            if (n < 0) {
                // A signal came before any byte was read; nothing is lost by reading again.
                if (errno == EINTR) {
                    continue;
                }
                return ErroDeArquivo(errno);
            }
            if (n == 0) {
                break;
            }
            // Tested before the block is added, so the vector never holds more than the limit.
            if (bytes.size() + static_cast<std::size_t>(n) > kMaxBytesDeFluxo) {
                return "arquivo grande demais (mais de 1 GiB)";
            }
            bytes.insert(bytes.end(), bloco, bloco + n);
        }
    } catch (const std::bad_alloc&) {
        return "memória insuficiente";
    }
    return LeBytesImagem(bytes, cadaPagina);
}

} // namespace cmc7

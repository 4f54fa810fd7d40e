// The band engine's JavaScript face: plain C functions over fixed areas of
// the WebAssembly memory, called by index.js.
//
// Texts cross as UTF-16 code units, the way JavaScript holds its strings.
// Coming in, they are decoded to code points and each becomes one
// Windows-1252 byte ('?' where the code page has none), as the window takes
// its fields; going out, each byte becomes its code point again.  Results
// are written to the output area as a stream of 16-bit units: a text is its
// length followed by its units, a number or a flag is one unit.
//
// Nothing here knows the band: every answer comes from TCMC7 and, for
// pictures, from the imaging part (see ImageBinding.cpp).
#include "BandDrawing.h"
#include "CMC7.h"
#include "Windows1252.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kTextMax = TCMC7::ShortTextMax;
// Enough code units for the first kTextMax code points of any string.
constexpr std::size_t kUnitsMax = 2 * kTextMax;
constexpr std::size_t kInputs = 7;

std::array<std::array<std::uint16_t, kUnitsMax>, kInputs> gInput;
// Room for the largest result: the one-pass reading (six texts of at most
// 30 digits, three check digits and two numbers) and the filled top line
// (five texts of at most 255 characters and four digits).
std::array<std::uint16_t, 5 * (kTextMax + 1) + 16> gOutput;
std::size_t gOutputSize = 0;
std::vector<std::uint8_t> gVerdicts;
// The last drawing: the SVG, or the reason it was refused (UTF-8 both).
std::string gDrawing;
cmc7::GrayImage gRaster;

// One input area, holding `units` code units, as a Windows-1252 text of at
// most kTextMax bytes.
class InputText {
public:
    InputText(std::size_t slot, std::size_t units) noexcept
    {
        const std::uint16_t* u = gInput[slot].data();
        units = units < kUnitsMax ? units : kUnitsMax;
        for (std::size_t i = 0; i < units && size_ < kTextMax; ++i) {
            char32_t cp = u[i];
            if (cp < 0x80) { // ASCII is itself in Windows-1252: the common case, kept short
                bytes_[size_++] = static_cast<char>(cp);
                continue;
            }
            const bool high = cp >= 0xD800 && cp <= 0xDBFF;
            if (high && i + 1 < units && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00U);
                ++i;
            }
            bytes_[size_++] = windows1252::FromCodePoint(cp);
        }
    }
    std::string_view view() const noexcept { return {bytes_.data(), size_}; }
    operator std::string_view() const noexcept { return view(); }

private:
    std::array<char, kTextMax> bytes_{};
    std::size_t size_ = 0;
};

void StartOutput() noexcept { gOutputSize = 0; }

void PutNumber(std::size_t n) noexcept { gOutput[gOutputSize++] = static_cast<std::uint16_t>(n); }

void PutChar(char c) noexcept { PutNumber(windows1252::ToCodePoint(c)); }

void PutText(std::string_view text) noexcept
{
    text = text.substr(0, kTextMax);
    PutNumber(text.size());
    for (const char c : text) {
        PutChar(c);
    }
}

} // namespace

extern "C" {

// The areas JavaScript writes its texts to and reads the results from.
std::uint16_t* cmc7_entrada(std::size_t slot) { return gInput[slot % kInputs].data(); }
std::uint16_t* cmc7_saida() { return gOutput.data(); }
std::size_t cmc7_unidades_max() { return kUnitsMax; }
std::size_t cmc7_texto_max() { return kTextMax; }

int cmc7_valida(std::size_t n0) { return TCMC7::ValidaCMC7(InputText(0, n0)) ? 1 : 0; }

// Digits, validity, the check digits (how many, then position, digit read
// and digit computed of each), then the 30 digits and the five parts.
void cmc7_le_banda(std::size_t n0)
{
    const TCMC7::Leitura r = TCMC7::LeBanda(InputText(0, n0));
    StartOutput();
    PutNumber(r.Digitos);
    PutNumber(r.Valida ? 1 : 0);
    PutNumber(r.TemBanda() ? r.Verificadores.size() : 0);
    if (r.TemBanda()) {
        for (const TCMC7::Verificador& v : r.Verificadores) {
            PutNumber(v.Posicao);
            PutChar(v.Lido);
            PutChar(v.Calculado);
        }
    }
    for (const std::string_view part : {r.Numeros(), r.Banco(), r.Agencia(), r.Compe(), r.Cheque(), r.Conta()}) {
        PutText(part);
    }
}

void cmc7_gera(std::size_t n0, std::size_t n1, std::size_t n2, std::size_t n3, std::size_t n4,
               std::size_t n5, std::size_t n6)
{
    StartOutput();
    PutText(TCMC7::GeraCMC7(InputText(0, n0), InputText(1, n1), InputText(2, n2), InputText(3, n3),
                            InputText(4, n4), InputText(5, n5), InputText(6, n6)));
}

void cmc7_completa_zeros(std::size_t n0, int width)
{
    StartOutput();
    PutText(TCMC7::CompletaZeros(InputText(0, n0), width));
}

void cmc7_apara(std::size_t n0)
{
    StartOutput();
    PutText(TCMC7::Apara(InputText(0, n0)));
}

// Clearing code, bank, branch, account and cheque number filled, then the
// branch's check digit, C1, C2 and C3.
void cmc7_completa_linha(std::size_t n0, std::size_t n1, std::size_t n2, std::size_t n3, std::size_t n4)
{
    const TCMC7::LinhaSuperior l = TCMC7::CompletaLinha(InputText(0, n0), InputText(1, n1), InputText(2, n2),
                                                        InputText(3, n3), InputText(4, n4));
    StartOutput();
    for (const std::string_view field : {l.Compe, l.Banco, l.Agencia, l.Conta, l.Cheque}) {
        PutText(field);
    }
    for (const char digit : {l.DVAgencia, l.C1, l.C2, l.C3}) {
        PutChar(digit);
    }
}

int cmc7_dv_agencia(std::size_t n0, std::size_t n1)
{
    return static_cast<int>(windows1252::ToCodePoint(TCMC7::DVAgencia(InputText(0, n0), InputText(1, n1))));
}

int cmc7_modulo11(std::size_t n0)
{
    return static_cast<int>(windows1252::ToCodePoint(TCMC7::Modulo11(InputText(0, n0))));
}

// A buffer of lines, already in the memory at `bytes`: one verdict per line
// (read with cmc7_veredictos), after those of the buffers before it when
// `keep` is not 0, and how many lines were valid.
std::size_t cmc7_valida_linhas(const char* bytes, std::size_t size, int keep)
{
    if (keep == 0) {
        gVerdicts.clear();
    }
    return TCMC7::ValidaLinhas(std::string_view(bytes, size), gVerdicts);
}
const std::uint8_t* cmc7_veredictos() { return gVerdicts.data(); }
// Room for the verdicts of n lines, taken now, and the room there is: while
// the verdicts fit it, a batch leaves the memory as it is (views on it stay
// valid).
std::size_t cmc7_reserva_veredictos(std::size_t n)
{
    gVerdicts.reserve(n);
    return gVerdicts.capacity();
}
std::size_t cmc7_veredictos_total() { return gVerdicts.size(); }

// The band drawn as SVG: -1 and the SVG in cmc7_desenho; or, refused, the
// 1-based position of the refused character (0 when the text as a whole
// was refused) and the reason, in Portuguese, in cmc7_desenho.
int cmc7_desenha_svg(std::size_t n0)
{
    cmc7::ErroDesenho erro;
    std::optional<std::string> svg = cmc7::DesenhaSvg(InputText(0, n0), &erro);
    gDrawing = svg ? std::move(*svg) : std::move(erro.Mensagem);
    return svg ? -1 : static_cast<int>(erro.Posicao);
}

// The band drawn as a grey raster at `dpi`: -1 and the pixels in
// cmc7_raster (cmc7_raster_largura x cmc7_raster_altura), or refused as
// cmc7_desenha_svg is.
int cmc7_desenha_imagem(std::size_t n0, double dpi)
{
    cmc7::ErroDesenho erro;
    std::optional<cmc7::GrayImage> imagem = cmc7::DesenhaImagem(InputText(0, n0), dpi, &erro);
    gRaster = imagem ? std::move(*imagem) : cmc7::GrayImage();
    gDrawing = imagem ? std::string() : std::move(erro.Mensagem);
    return imagem ? -1 : static_cast<int>(erro.Posicao);
}
const std::uint8_t* cmc7_raster() { return gRaster.pixels.data(); }
int cmc7_raster_largura() { return gRaster.width; }
int cmc7_raster_altura() { return gRaster.height; }

const char* cmc7_desenho() { return gDrawing.data(); }
std::size_t cmc7_desenho_total() { return gDrawing.size(); }

} // extern "C"

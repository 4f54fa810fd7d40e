/*
 * Turns a band's text into printed strokes and renders them as SVG text or as a grey raster. Both
 * renderers follow the same path: Recusa vets the text, blank positions are inserted if asked for,
 * and TracosDaBanda lays out rectangles in millimetres from a zero origin. Each renderer then adds
 * the margin itself, and the raster also scales to pixels. Vetting must come first, because the
 * size arithmetic needs at least one character and the layout silently skips characters without
 * strokes.
 */
#include "BandDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CMC7.h"
#include "StrokeCode.h"
#include "Windows1252.h"

namespace cmc7 {

namespace traco {

namespace {

// Pairs a character with one row mask per stroke; bit 0 is the top row, since row j is drawn at j
// times the row height.
struct ContornoDeCaractere {
    char caractere;
    Contorno tracos;
};

constexpr ContornoDeCaractere Contornos[] = {
#include "CharacterOutlines.inc"
};

} // namespace

// Linear search of the table. A character missing from it gets every row of every stroke set, so
// it is drawn at full height instead of vanishing.
Contorno ContornoDe(char c) noexcept
{
    for (const ContornoDeCaractere& k : Contornos) {
        if (k.caractere == c) {
            return k.tracos;
        }
    }
    Contorno cheio{};
    cheio.fill((1u << AlturasContorno) - 1);
    return cheio;
}

std::vector<Retangulo> TracosDaBanda(std::string_view posicoes, bool contornos)
{
    std::vector<Retangulo> tracos;
    // Only a guess of two pieces per stroke; the vector grows if outlines cut more.
    tracos.reserve(posicoes.size() * Tracos * 2);
    constexpr double linha = AlturaDigito / AlturasContorno;
    for (std::size_t i = 0; i < posicoes.size(); ++i) {
        const std::uint8_t mascara = MascaraDe(posicoes[i]);
        // A blank has no strokes but still uses up index i, so the next character starts one Passo
        // further on and the gap appears.
        if (mascara == 0) {
            continue;
        }
        const Contorno contorno = ContornoDe(posicoes[i]);
        const double altura = EhSimbolo(posicoes[i]) ? AlturaSimbolo : AlturaDigito;
        // Centres the shorter symbols on the digits' height: 2.70 against 2.85 mm gives 0.075 mm
        // above and below. Used for uncut strokes only; outline rows are measured over the full
        // digit height.
        const double y0 = (AlturaDigito - altura) / 2;
        double x = static_cast<double>(i) * Passo;
        for (std::size_t k = 0; k < Tracos; ++k) {
            if (!contornos) {
                tracos.push_back({x, y0, x + LarguraTraco, y0 + altura});
            } else {
                // Each run of inked rows is one piece of the stroke.
                for (int j = 0; j < AlturasContorno;) {
                    if ((contorno[k] >> j & 1u) == 0) {
                        ++j;
                        continue;
                    }
                    // The run is half-open: with bits 0, 1 and 4 set, the pieces cover rows 0 to 2
                    // and 4 to 5, measured by their edges.
                    const int a = j;
                    while (j < AlturasContorno && (contorno[k] >> j & 1u) != 0) {
                        ++j;
                    }
                    tracos.push_back({x, a * linha, x + LarguraTraco, j * linha});
                }
            }
            // Seven strokes have six intervals, so nothing is added after the last. Bit k of the
            // mask set means the interval after stroke k is long.
            if (k < static_cast<std::size_t>(Intervalos)) {
                x += (mascara >> k & 1u) != 0 ? IntervaloLongo : IntervaloCurto;
            }
        }
    }
    return tracos;
}

} // namespace traco

namespace {

// The band's extent in millimetres, quiet margin included.
double LarguraMm(std::size_t caracteres)
{
    // The last character ends at its last stroke, not at the full pitch.
    const double ultimo = 4 * traco::IntervaloCurto + 2 * traco::IntervaloLongo + traco::LarguraTraco;
    // Needs caracteres of at least 1, as the unsigned subtraction would wrap at 0. Four positions
    // give 6 + 3 * 3.175 + 2.35 = 17.875 mm.
    return 2 * MargemDesenhoMm + static_cast<double>(caracteres - 1) * traco::Passo + ultimo;
}
double AlturaMm() { return 2 * MargemDesenhoMm + traco::AlturaDigito; }

// Appends one code point as one to three bytes, enough up to U+FFFF: U+00E1 becomes C3 A1, U+20AC
// becomes E2 82 AC.
void Utf8(std::string& s, char32_t cp)
{
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The first reason the text cannot be drawn, or nothing.
std::optional<ErroDesenho> Recusa(std::string_view banda)
{
    ErroDesenho e;
    if (banda.empty()) {
        e.Mensagem = "banda vazia: não há caracteres para desenhar";
        return e;
    }
    if (banda.size() > MaxCaracteresDesenho) {
        e.Mensagem = "banda longa demais para desenhar: " + std::to_string(banda.size()) +
                     " caracteres, o máximo é " + std::to_string(MaxCaracteresDesenho);
        return e;
    }
    for (std::size_t i = 0; i < banda.size(); ++i) {
        if (PodeDesenhar(banda[i])) {
            continue;
        }
        e.Posicao = i + 1;
        e.Caractere = banda[i];
        const char32_t cp = windows1252::ToCodePoint(banda[i]);
        std::string nome;
        // Control codes have no visible sign to quote, so the byte's number is shown. The unsigned
        // cast makes byte 0x81 read 129, not a negative number.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            nome = "de código " + std::to_string(static_cast<unsigned char>(banda[i]));
        } else {
            nome = "'";
            Utf8(nome, cp);
            nome += "'";
        }
        e.Mensagem = "o caractere " + nome + " na posição " + std::to_string(i + 1) +
                     " não existe na banda CMC-7 (só dígitos, '<', '>' e ':')";
        return e;
    }
    return std::nullopt;
}

// A length in millimetres with three decimals, whatever the locale.
std::string Mm(double v)
{
    // Works in whole thousandths and expects v not to be negative. Adding 1000 keeps leading
    // zeros: 3.075 gives 3 and 75, then "1075", "075" and "3.075". Trimming stops in time because
    // a nonzero fraction has a nonzero digit.
    const long micro = std::lround(v * 1000.0);
    std::string s = std::to_string(micro / 1000);
    const long frac = micro % 1000;
    if (frac != 0) {
        std::string f = std::to_string(1000 + frac).substr(1);
        while (f.back() == '0') {
            f.pop_back();
        }
        s += '.' + f;
    }
    return s;
}

} // namespace

bool PodeDesenhar(char c) noexcept { return traco::MascaraDe(c) != 0; }

std::optional<std::string> DesenhaSvg(std::string_view banda, ErroDesenho* erro)
{
    return DesenhaSvg(banda, OpcoesDesenho{}, erro);
}

std::optional<std::string> DesenhaSvg(std::string_view banda, const OpcoesDesenho& opcoes, ErroDesenho* erro)
{
    if (std::optional<ErroDesenho> e = Recusa(banda)) {
        if (erro != nullptr) {
            *erro = std::move(*e);
        }
        return std::nullopt;
    }
    // Blanks go in after the check, which would refuse them; the title below keeps the text as
    // given.
    const std::string posicoes = opcoes.Brancos ? TCMC7::PosicoesImpressas(banda) : std::string(banda);
    const std::string w = Mm(LarguraMm(posicoes.size()));
    const std::string h = Mm(AlturaMm());
    std::string svg;
    svg.reserve(200 + banda.size() * traco::Tracos * 60);
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "mm\" height=\"" + h +
           "mm\" viewBox=\"0 0 " + w + ' ' + h + "\">\n";
    svg += "<title>Banda CMC-7: ";
    for (const char c : banda) { // only digits, '<', '>' and ':' get here
        svg += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    }
    svg += "</title>\n";
    svg += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#fff\"/>\n<g fill=\"#000\">\n";
    for (const traco::Retangulo& r : traco::TracosDaBanda(posicoes, opcoes.Contornos)) {
        svg += "<rect x=\"" + Mm(r.x0 + MargemDesenhoMm) + "\" y=\"" + Mm(r.y0 + MargemDesenhoMm) +
               "\" width=\"" + Mm(r.x1 - r.x0) + "\" height=\"" + Mm(r.y1 - r.y0) + "\"/>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

std::optional<GrayImage> DesenhaImagem(std::string_view banda, double dpi, ErroDesenho* erro)
{
    return DesenhaImagem(banda, dpi, OpcoesDesenho{}, erro);
}

std::optional<GrayImage> DesenhaImagem(std::string_view banda, double dpi, const OpcoesDesenho& opcoes, ErroDesenho* erro)
{
    std::optional<ErroDesenho> e = Recusa(banda);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!e && !(dpi >= MinDpiDesenho && dpi <= MaxDpiDesenho)) {
        e.emplace();
        e->Mensagem = "resolução fora do intervalo: use de " + std::to_string(static_cast<int>(MinDpiDesenho)) +
                      " a " + std::to_string(static_cast<int>(MaxDpiDesenho)) + " dpi";
    }
    if (e) {
        if (erro != nullptr) {
            *erro = std::move(*e);
        }
        return std::nullopt;
    }
    const std::string posicoes = opcoes.Brancos ? TCMC7::PosicoesImpressas(banda) : std::string(banda);
    const double escala = dpi / 25.4; // pixels per millimetre
    // Rounded up so that the margin's last partial pixel is kept: 8.35 mm at 200 dpi is 65.7, so
    // 66 pixels.
    const int largura = static_cast<int>(std::ceil(LarguraMm(posicoes.size()) * escala));
    const int altura = static_cast<int>(std::ceil(AlturaMm() * escala));
    GrayImage imagem(largura, altura, 255);
    // Each stroke darkens the pixels it covers by the area it covers;
    // strokes never overlap, so the covers add up.
    for (const traco::Retangulo& r : traco::TracosDaBanda(posicoes, opcoes.Contornos)) {
        const double x0 = (r.x0 + MargemDesenhoMm) * escala, x1 = (r.x1 + MargemDesenhoMm) * escala;
        const double y0 = (r.y0 + MargemDesenhoMm) * escala, y1 = (r.y1 + MargemDesenhoMm) * escala;
        // The last index may be a pixel the stroke merely touches when its edge falls on a pixel
        // boundary; its cover is then zero and it stays unchanged.
        const int c0 = std::max(0, static_cast<int>(std::floor(x0))), c1 = std::min(largura - 1, static_cast<int>(std::floor(x1)));
        const int l0 = std::max(0, static_cast<int>(std::floor(y0))), l1 = std::min(altura - 1, static_cast<int>(std::floor(y1)));
        for (int y = l0; y <= l1; ++y) {
            const double cy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
            std::uint8_t* linha = imagem.row(y);
            for (int x = c0; x <= c1; ++x) {
                const double cx = std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x));
                // Cover is overlap width times height: a stroke from 10.25 to 11.75 covers 0.75 of
                // pixels 10 and 11, taking each from 255 to 64 on a fully covered row. Rounding
                // can overshoot when pieces share a pixel, as two halves subtract 128 each, so the
                // result is held at 0 to keep the byte from wrapping to white.
                const long v = static_cast<long>(linha[x]) - std::lround(255.0 * std::max(0.0, cx * cy));
                linha[x] = static_cast<std::uint8_t>(std::max(0L, v));
            }
        }
    }
    return imagem;
}

} // namespace cmc7

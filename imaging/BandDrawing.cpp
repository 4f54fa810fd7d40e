#include "BandDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CMC7.h"
#include "StrokeCode.h"
#include "Windows1252.h"

namespace cmc7 {

namespace traco {

std::vector<Retangulo> TracosDaBanda(std::string_view banda)
{
    std::vector<Retangulo> tracos;
    tracos.reserve(banda.size() * Tracos);
    for (std::size_t i = 0; i < banda.size(); ++i) {
        const std::uint8_t mascara = MascaraDe(banda[i]);
        if (mascara == 0) {
            continue;
        }
        const double altura = EhSimbolo(banda[i]) ? AlturaSimbolo : AlturaDigito;
        const double y0 = (AlturaDigito - altura) / 2;
        double x = static_cast<double>(i) * Passo;
        for (int k = 0; k < Tracos; ++k) {
            tracos.push_back({x, y0, x + LarguraTraco, y0 + altura});
            if (k < Intervalos) {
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
    return 2 * MargemDesenhoMm + static_cast<double>(caracteres - 1) * traco::Passo + ultimo;
}
double AlturaMm() { return 2 * MargemDesenhoMm + traco::AlturaDigito; }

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
    if (std::optional<ErroDesenho> e = Recusa(banda)) {
        if (erro != nullptr) {
            *erro = std::move(*e);
        }
        return std::nullopt;
    }
    const std::string w = Mm(LarguraMm(banda.size()));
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
    for (const traco::Retangulo& r : traco::TracosDaBanda(banda)) {
        svg += "<rect x=\"" + Mm(r.x0 + MargemDesenhoMm) + "\" y=\"" + Mm(r.y0 + MargemDesenhoMm) +
               "\" width=\"" + Mm(r.x1 - r.x0) + "\" height=\"" + Mm(r.y1 - r.y0) + "\"/>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

std::optional<GrayImage> DesenhaImagem(std::string_view banda, double dpi, ErroDesenho* erro)
{
    std::optional<ErroDesenho> e = Recusa(banda);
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
    const double escala = dpi / 25.4; // pixels per millimetre
    const int largura = static_cast<int>(std::ceil(LarguraMm(banda.size()) * escala));
    const int altura = static_cast<int>(std::ceil(AlturaMm() * escala));
    // Darkness per pixel as the area the strokes cover.  Strokes are
    // axis-aligned rectangles of two heights (digits and symbols), so the
    // cover is a column profile times a row profile for each height.
    std::vector<float> colunas[2], linhas[2];
    for (int k = 0; k < 2; ++k) {
        colunas[k].assign(static_cast<std::size_t>(largura), 0.0f);
        linhas[k].assign(static_cast<std::size_t>(altura), 0.0f);
    }
    const auto cobre = [](std::vector<float>& perfil, double a, double b) {
        const int n = static_cast<int>(perfil.size());
        const int c0 = std::max(0, static_cast<int>(std::floor(a)));
        const int c1 = std::min(n - 1, static_cast<int>(std::floor(b)));
        for (int c = c0; c <= c1; ++c) {
            perfil[static_cast<std::size_t>(c)] +=
                static_cast<float>(std::min(b, c + 1.0) - std::max(a, static_cast<double>(c)));
        }
    };
    bool feitas[2] = {false, false};
    for (const traco::Retangulo& r : traco::TracosDaBanda(banda)) {
        const std::size_t k = r.y1 - r.y0 < traco::AlturaDigito - 1e-9 ? 1 : 0;
        cobre(colunas[k], (r.x0 + MargemDesenhoMm) * escala, (r.x1 + MargemDesenhoMm) * escala);
        if (!feitas[k]) {
            cobre(linhas[k], (r.y0 + MargemDesenhoMm) * escala, (r.y1 + MargemDesenhoMm) * escala);
            feitas[k] = true;
        }
    }
    GrayImage imagem(largura, altura);
    for (int y = 0; y < altura; ++y) {
        const float d = linhas[0][static_cast<std::size_t>(y)], s = linhas[1][static_cast<std::size_t>(y)];
        std::uint8_t* linha = imagem.row(y);
        for (int x = 0; x < largura; ++x) {
            const std::size_t i = static_cast<std::size_t>(x);
            const float t = std::min(1.0f, colunas[0][i] * d + colunas[1][i] * s);
            linha[x] = static_cast<std::uint8_t>(std::lround(255.0f * (1.0f - t)));
        }
    }
    return imagem;
}

} // namespace cmc7

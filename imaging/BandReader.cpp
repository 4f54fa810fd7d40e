#include "BandReader.h"

#include <cmath>

#include "ReaderParts.h"

namespace cmc7 {

namespace {

// The reading of the best line, as the caller sees it.
BandaLida Resultado(leitor::Decodificada melhor)
{
    BandaLida lida;
    // A band: enough characters in a row, two in three of them read with
    // confidence (a line of handwriting read as characters has fewer).
    std::size_t certos = 0;
    for (const float c : melhor.Confiancas) {
        certos += c >= leitor::ConfiancaMinima ? 1 : 0;
    }
    if (!melhor.Encontrada || melhor.Texto.size() < 6 || 3 * certos < 2 * melhor.Texto.size()) {
        return lida;
    }
    lida.Encontrada = true;
    lida.Texto = std::move(melhor.Texto);
    lida.Confiancas = std::move(melhor.Confiancas);
    lida.Cantos = melhor.Cantos;
    for (std::size_t i = 0; i < lida.Texto.size(); ++i) {
        if (lida.Texto[i] == '?') {
            lida.Incertas.push_back(static_cast<int>(i) + 1);
        }
    }
    lida.Leitura = TCMC7::LeBanda(lida.Texto);
    return lida;
}

// The search over the whole picture.  A small picture (a cheque at 85 to
// 150 dpi) is searched again at twice its size when no whole band came from
// the first look, unless it is a camera frame: there the band is framed
// close, and a frame without a band must not cost a second search.
BandaLida Procura(ImageView imagem, bool ampliar)
{
    leitor::Decodificada melhor;
    const bool pequena = ampliar && static_cast<long long>(imagem.width) * imagem.height <= 1'600'000LL;
    for (int volta = 0; volta < (pequena ? 2 : 1) && melhor.Qualidade < 1000; ++volta) {
        for (const leitor::Candidato& c : leitor::ProcuraCandidatos(imagem, volta == 0 ? 10 : 6, volta == 1)) {
            leitor::Decodificada d = leitor::DecodificaLinha(imagem, c);
            if (!d.Encontrada) {
                continue;
            }
            const bool completa = d.Qualidade >= 1000;
            if (d.Qualidade > melhor.Qualidade) {
                melhor = std::move(d);
            }
            if (completa) {
                break;
            }
        }
    }
    return Resultado(std::move(melhor));
}

} // namespace

BandaLida LeBandaImagem(ImageView imagem)
{
    if (imagem.empty() || imagem.stride < imagem.width) {
        return {};
    }
    return Procura(imagem, true);
}

BandaLida LeBandaImagem(ImageView imagem, const BandaLida& anterior)
{
    if (imagem.empty() || imagem.stride < imagem.width) {
        return {};
    }
    if (anterior.Encontrada) {
        // The line through the previous band's corners, read first.
        const std::array<Ponto, 4>& k = anterior.Cantos;
        const double ex = (k[1].x + k[2].x - k[0].x - k[3].x) / 2, ey = (k[1].y + k[2].y - k[0].y - k[3].y) / 2;
        const double comprimento = std::hypot(ex, ey);
        const double espessura = (std::hypot(k[3].x - k[0].x, k[3].y - k[0].y) + std::hypot(k[2].x - k[1].x, k[2].y - k[1].y)) / 2;
        if (comprimento > 4 * espessura && espessura >= 3 && std::isfinite(comprimento)) {
            leitor::Candidato c;
            c.cx = (k[0].x + k[1].x + k[2].x + k[3].x) / 4, c.cy = (k[0].y + k[1].y + k[2].y + k[3].y) / 4;
            c.dx = ex / comprimento, c.dy = ey / comprimento;
            c.espessura = 1.5 * espessura;
            leitor::Decodificada d = leitor::DecodificaLinha(imagem, c);
            if (d.Encontrada && d.Qualidade >= 1000) {
                return Resultado(std::move(d));
            }
        }
    }
    return Procura(imagem, false);
}

std::string MotivoLeitura(const BandaLida& lida)
{
    if (lida.Lida()) {
        return {};
    }
    if (!lida.Encontrada) {
        return "banda não encontrada";
    }
    if (!lida.Incertas.empty()) {
        std::string s = lida.Incertas.size() == 1 ? "caractere incerto na posição " : "caracteres incertos nas posições ";
        for (std::size_t i = 0; i < lida.Incertas.size(); ++i) {
            s += (i == 0 ? "" : ", ") + std::to_string(lida.Incertas[i]);
        }
        return s;
    }
    const TCMC7::Leitura& r = lida.Leitura;
    if (!r.TemBanda()) {
        return std::to_string(r.Digitos) + (r.Digitos == 1 ? " dígito lido, esperados 30" : " dígitos lidos, esperados 30");
    }
    if (!TCMC7::FormatoImpresso(lida.Texto)) {
        return "os símbolos não estão nos lugares da banda impressa (<8 dígitos<10 dígitos>12 dígitos:)";
    }
    std::string s;
    for (const TCMC7::Verificador& v : r.Verificadores) {
        if (!v.Certo()) {
            s += (s.empty() ? "" : "; ") + std::string("dígito verificador da posição ") + std::to_string(v.Posicao) +
                 " é " + v.Lido + ", deveria ser " + v.Calculado;
        }
    }
    return s;
}

} // namespace cmc7

#include "BandReader.h"

#include <cmath>
#include <memory>
#include <utility>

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

// Two readings of the same band (two candidates on it, or the picture
// looked at twice) can each miss characters the other reads: where every
// character read with confidence in both agrees, and the bands lie in the
// same place, each missing character is taken from the other.  The check
// digits still judge the result.
bool Junta(leitor::Decodificada& melhor, const leitor::Decodificada& outra)
{
    if (outra.Texto.size() != melhor.Texto.size() || outra.Confiancas.size() != outra.Texto.size() ||
        melhor.Confiancas.size() != melhor.Texto.size()) {
        return false;
    }
    const auto centro = [](const std::array<Ponto, 4>& k) {
        return Ponto{(k[0].x + k[1].x + k[2].x + k[3].x) / 4, (k[0].y + k[1].y + k[2].y + k[3].y) / 4};
    };
    const auto& k = melhor.Cantos;
    const double altura = (std::hypot(k[3].x - k[0].x, k[3].y - k[0].y) + std::hypot(k[2].x - k[1].x, k[2].y - k[1].y)) / 2;
    const Ponto a = centro(melhor.Cantos), b = centro(outra.Cantos);
    // Same place, same reading way.
    const double ex = k[1].x - k[0].x, ey = k[1].y - k[0].y, fx = outra.Cantos[1].x - outra.Cantos[0].x,
                 fy = outra.Cantos[1].y - outra.Cantos[0].y;
    if (std::hypot(a.x - b.x, a.y - b.y) > altura || ex * fx + ey * fy <= 0) {
        return false;
    }
    std::string texto = melhor.Texto;
    std::vector<float> confiancas = melhor.Confiancas;
    bool ganhou = false;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const bool um = melhor.Confiancas[i] >= leitor::ConfiancaMinima, outro = outra.Confiancas[i] >= leitor::ConfiancaMinima;
        if (um && outro && melhor.Texto[i] != outra.Texto[i]) {
            return false;
        }
        if (!um && outro) {
            texto[i] = outra.Texto[i], confiancas[i] = outra.Confiancas[i];
            ganhou = true;
        }
    }
    if (!ganhou) {
        return false;
    }
    double soma = 0;
    for (const float c : confiancas) {
        soma += c;
    }
    melhor.Texto = std::move(texto);
    melhor.Confiancas = std::move(confiancas);
    melhor.Qualidade = leitor::QualidadeDaLeitura(melhor.Texto, soma);
    return true;
}

// A camera frame frames the band close, and its lines are tried in the
// order that puts the band first: a frame without a readable band costs
// its two strongest lines, not ten, only the strongest is read again in
// other frames, and a line too short to hold a whole band is not decoded
// (a band cut off by the frame's edge is read whole in a later frame), as
// the next camera frame comes.
constexpr std::size_t LinhasDoQuadro = 2;

// The search over the whole picture.  A small picture (a cheque at 85 to
// 150 dpi) is searched again at twice its size when no whole band came from
// the first look, unless it is a camera frame: there the band is framed
// close, and a frame without a band must not cost a second search.
BandaLida Procura(ImageView imagem, bool ampliar)
{
    leitor::Decodificada melhor;
    std::vector<leitor::Decodificada> lidas;
    // The strongest lines of each look, with their frames as fitted.
    std::vector<std::pair<leitor::Candidato, std::shared_ptr<const leitor::Enquadramento>>> fortes;
    const bool pequena = ampliar && static_cast<long long>(imagem.width) * imagem.height <= 1'600'000LL;
    const leitor::Extensao extensao = ampliar ? leitor::Extensao::Qualquer : leitor::Extensao::BandaInteira;
    for (int volta = 0; volta < (pequena ? 2 : 1) && melhor.Qualidade < 1000; ++volta) {
        const std::vector<leitor::Candidato> candidatos = leitor::ProcuraCandidatos(imagem, ampliar ? 10 : LinhasDoQuadro, volta == 1);
        for (std::size_t i = 0; i < candidatos.size(); ++i) {
            const leitor::Candidato& c = candidatos[i];
            std::shared_ptr<const leitor::Enquadramento> enquadramento;
            leitor::Decodificada d = leitor::DecodificaLinha(imagem, c, leitor::Molduras::Primeira, extensao, &enquadramento);
            if (i < (ampliar ? 2U : 1U)) {
                fortes.emplace_back(c, std::move(enquadramento));
            }
            if (!d.Encontrada) {
                continue;
            }
            const bool completa = d.Qualidade >= 1000;
            if (d.Qualidade > melhor.Qualidade) {
                std::swap(melhor, d);
            }
            if (completa) {
                break;
            }
            if (d.Encontrada && d.Texto.size() >= 30) {
                lidas.push_back(std::move(d));
            }
        }
    }
    if (melhor.Qualidade < 1000) {
        for (const leitor::Decodificada& d : lidas) {
            if (Junta(melhor, d) && melhor.Qualidade >= 1000) {
                break;
            }
        }
    }
    // Still no whole band: the strongest lines are read again in frames
    // fitted other ways.
    for (std::size_t i = 0; i < fortes.size() && melhor.Qualidade < 1000; ++i) {
        leitor::Decodificada d = leitor::DecodificaLinha(imagem, fortes[i].first, leitor::Molduras::Outras, extensao, &fortes[i].second);
        if (d.Encontrada && d.Qualidade > melhor.Qualidade) {
            std::swap(melhor, d);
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
            leitor::Decodificada d = leitor::DecodificaLinha(imagem, c, leitor::Molduras::Primeira, leitor::Extensao::BandaInteira);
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

// Reading a band: its digits, its validity and its parts, in one pass.
//
// Band digit string (positions from 1):
//   1-3 bank, 4-7 branch, 8 check digit of 9-18,
//   9-11 clearing code, 12-17 cheque number, 18 cheque type,
//   19 check digit of 1-7, 20-29 account, 30 check digit of 20-29.
// The parts' positions are in CMC7.h (Leitura), the check digits' in
// BandScan.h.
#include "BandScan.h"
#include "CMC7.h"
#include "ShortText.h"

using cmc7_detail::DigitString;

TCMC7::Leitura TCMC7::LeBanda(std::string_view band) noexcept
{
    return cmc7_detail::BestReadingWay().read(band);
}

std::string TCMC7::SoNumeros(std::string_view text)
{
    return std::string(DigitString(text).view());
}

bool TCMC7::ValidaCMC7(std::string_view band) noexcept
{
    return cmc7_detail::BestReadingWay().valid(band);
}

namespace {

std::string Part(std::string_view part)
{
    return part.empty() ? std::string(TCMC7::InvalidPart) : std::string(part);
}

} // namespace

std::string TCMC7::ExtraiBanco(std::string_view band) { return Part(LeBanda(band).Banco()); }
std::string TCMC7::ExtraiAgencia(std::string_view band) { return Part(LeBanda(band).Agencia()); }
std::string TCMC7::ExtraiCompe(std::string_view band) { return Part(LeBanda(band).Compe()); }
std::string TCMC7::ExtraiCheque(std::string_view band) { return Part(LeBanda(band).Cheque()); }
std::string TCMC7::ExtraiConta(std::string_view band) { return Part(LeBanda(band).Conta()); }

std::size_t TCMC7::ValidaLinhas(std::string_view linhas, std::vector<std::uint8_t>& veredictos)
{
    bool crNoFim = false;
    return ValidaLinhas(linhas, veredictos, crNoFim);
}

std::size_t TCMC7::ValidaLinhas(std::string_view bloco, std::vector<std::uint8_t>& veredictos, bool& crNoFim)
{
    return cmc7_detail::BestReadingWay().lines(bloco, crNoFim, &veredictos).Validas;
}

TCMC7::Contagem TCMC7::ContaLinhas(std::string_view linhas) noexcept
{
    bool crNoFim = false;
    return ContaLinhas(linhas, crNoFim);
}

TCMC7::Contagem TCMC7::ContaLinhas(std::string_view bloco, bool& crNoFim) noexcept
{
    return cmc7_detail::BestReadingWay().lines(bloco, crNoFim, nullptr);
}

std::size_t TCMC7::MarcaFinsDeLinha(std::string_view bloco, std::uint64_t* mascaras, bool& crNoFim) noexcept
{
    return cmc7_detail::BestReadingWay().ends(bloco.data(), bloco.size(), mascaras, crNoFim);
}

void TCMC7::FinsDeLinha::Acha(std::string_view texto)
{
    texto_ = texto;
    mascaras_.resize((texto.size() + 63) / 64);
    bool crNoFim = false;
    const std::size_t fins = MarcaFinsDeLinha(texto, mascaras_.data(), crNoFim);
    linhas_ = fins + static_cast<std::size_t>(!texto.empty() && texto.back() != '\n' && texto.back() != '\r');
}

// Reading a band: its digits, its validity and its parts.
//
// Band digit string (positions from 1):
//   1-3 bank, 4-7 branch, 8 check digit of 9-18,
//   9-11 clearing code, 12-17 cheque number, 18 cheque type,
//   19 check digit of 1-7, 20-29 account, 30 check digit of 20-29.
#include "CMC7.h"
#include "ShortText.h"

using cmc7_detail::DigitString;

std::string TCMC7::SoNumeros(std::string_view text)
{
    return std::string(DigitString(text).view());
}

bool TCMC7::ValidaCMC7(std::string_view band) noexcept
{
    const DigitString d(band);
    if (!d.isBand()) {
        return false;
    }
    using cmc7_detail::Modulo10;
    return d.view()[18] == Modulo10(d.positions(1, 7))
        && d.view()[7] == Modulo10(d.positions(9, 18))
        && d.view()[29] == Modulo10(d.positions(20, 29));
}

namespace {

std::string Part(std::string_view band, std::size_t first, std::size_t last)
{
    const DigitString d(band);
    return d.isBand() ? std::string(d.positions(first, last))
                      : std::string(TCMC7::InvalidPart);
}

} // namespace

std::string TCMC7::ExtraiBanco(std::string_view band) { return Part(band, 1, 3); }
std::string TCMC7::ExtraiAgencia(std::string_view band) { return Part(band, 4, 7); }
std::string TCMC7::ExtraiCompe(std::string_view band) { return Part(band, 9, 11); }
std::string TCMC7::ExtraiCheque(std::string_view band) { return Part(band, 12, 17); }
std::string TCMC7::ExtraiConta(std::string_view band) { return Part(band, 20, 29); }

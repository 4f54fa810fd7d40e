// Fuzzes the band engine: no input crashes it, reading a band depends on its
// digits alone, the one-pass reading agrees with the published operations
// (and its two ways with each other), and a band generated from digit
// fields of the right widths validates and splits back into them.
#include "BandScan.h"
#include "CMC7.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

std::string Digits(std::string_view bytes, std::size_t width)
{
    std::string s;
    for (std::size_t i = 0; i < width; ++i) {
        s += static_cast<char>('0' + (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) % 10 : 0));
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Reading: digits alone count, within the first 255 bytes.
    const std::string digits = TCMC7::SoNumeros(text);
    std::string expected;
    for (const char c : text.substr(0, 255)) {
        if (c >= '0' && c <= '9') {
            expected += c;
        }
    }
    Check(digits == expected);
    const bool valid = TCMC7::ValidaCMC7(text);
    Check(valid == TCMC7::ValidaCMC7(digits));
    const std::string conta = TCMC7::ExtraiConta(text);
    Check(digits.size() == 30 ? conta == digits.substr(19, 10) : conta == TCMC7::InvalidPart);
    // The one-pass reading says what the published operations say.
    const TCMC7::Leitura r = TCMC7::LeBanda(text);
    Check(r.Digitos == digits.size() && r.Valida == valid);
    Check(r.TemBanda() ? std::string(r.Conta()) == conta && r.Numeros() == digits : r.Conta().empty());
    Check(r.TemBanda() ? std::string(r.Banco()) == TCMC7::ExtraiBanco(text) : TCMC7::ExtraiBanco(text) == TCMC7::InvalidPart);
    if (r.TemBanda()) {
        bool allRight = true;
        for (const TCMC7::Verificador& v : r.Verificadores) {
            Check(v.Lido == digits[v.Posicao - 1u]);
            allRight = allRight && v.Certo();
        }
        Check(allRight == valid);
        Check(r.Verificadores[1].Calculado == TCMC7::Modulo10(digits.substr(0, 7)));
    }
    for (const cmc7_detail::ReadingWay& way : cmc7_detail::ReadingWays()) {
        Check(!way.available || way.read(text) == r);
    }

    TCMC7 component;
    component.AtribuiCMC7(text);
    Check(component.Valido() == valid);
    Check(component.CMC7() == text.substr(0, 255));

    // Check-digit rules take any text and give one character.
    const char m10 = TCMC7::Modulo10(text);
    const char m11 = TCMC7::Modulo11(text);
    Check(m10 >= '0' && m10 <= '9' && m11 >= '0' && m11 <= '9');
    const std::size_t half = size / 2;
    (void)TCMC7::DVAgencia(text.substr(0, half), text.substr(half));

    // Generation from arbitrary fields: a valid band or the failure text.
    const std::size_t cut = size / 7;
    const std::string band = TCMC7::GeraCMC7(text.substr(0, cut), text.substr(cut, cut), text.substr(2 * cut, cut),
                                             text.substr(3 * cut, cut), text.substr(4 * cut, cut),
                                             text.substr(5 * cut, cut), text.substr(6 * cut));
    Check(band == TCMC7::InvalidParameters || (band.size() == 34 && TCMC7::ValidaCMC7(band)));

    // Generation from digit fields of the right widths round-trips.
    const std::string banco = Digits(text, 3), agencia = Digits(text.substr(std::min<std::size_t>(size, 3)), 4),
                      compe = Digits(text.substr(std::min<std::size_t>(size, 7)), 3),
                      cheque = Digits(text.substr(std::min<std::size_t>(size, 10)), 6),
                      account = Digits(text.substr(std::min<std::size_t>(size, 16)), 10),
                      tipo = Digits(text.substr(std::min<std::size_t>(size, 26)), 1),
                      prefixo = Digits(text.substr(std::min<std::size_t>(size, 27)), size % 5);
    const std::string good = TCMC7::GeraCMC7(banco, agencia, compe, cheque, account, tipo, prefixo);
    Check(TCMC7::ValidaCMC7(good));
    Check(TCMC7::ExtraiBanco(good) == banco && TCMC7::ExtraiAgencia(good) == agencia
          && TCMC7::ExtraiCompe(good) == compe && TCMC7::ExtraiCheque(good) == cheque
          && TCMC7::ExtraiConta(good) == prefixo + account.substr(prefixo.size()));
    return 0;
}

// Fuzzes the band engine: no input crashes it, reading a band depends on its
// digits alone, the one-pass reading agrees with the published operations
// (and every way of reading with the portable one, for a band text and for
// the input read as a buffer of lines, whole and in two blocks), and a band
// generated from digit fields of the right widths validates and splits back
// into them.
#include "BandScan.h"
#include "CMC7.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
        Check(!way.available || (way.read(text) == r && way.valid(text) == valid));
        // A row's digits: the count, the verdict and the band's digits.
        if (way.available) {
            std::array<char, 32> band{};
            const unsigned got = way.digits(text.data(), text.size(), text.size(), band.data());
            Check((got & 0xFFu) == r.Digitos && ((got >> 8) != 0) == valid
                  && (!r.TemBanda() || std::string_view(band.data(), TCMC7::BandDigits) == r.Numeros()));
        }
    }

    // The input as a buffer of lines: the lines split in plain code (CR, LF
    // and CR LF end one), each judged by the one-pass reading, against
    // every way's batch; and the same fed in two blocks cut after a line
    // end chosen by the input's first byte.
    std::vector<std::uint8_t> expectedVerdicts;
    std::size_t lineStart = 0;
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            expectedVerdicts.push_back(static_cast<std::uint8_t>(TCMC7::LeBanda(text.substr(lineStart, i - lineStart)).Valida));
            if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') {
                cuts.push_back(i + 1);
                ++i;
            }
            cuts.push_back(i + 1);
            lineStart = i + 1;
        }
    }
    if (lineStart < size) {
        expectedVerdicts.push_back(static_cast<std::uint8_t>(TCMC7::LeBanda(text.substr(lineStart)).Valida));
    }
    std::size_t expectedValid = 0;
    for (const std::uint8_t v : expectedVerdicts) {
        expectedValid += v;
    }
    const std::size_t blockCut = cuts.empty() ? 0 : cuts[(size > 0 ? data[0] : 0) % cuts.size()];
    for (const cmc7_detail::ReadingWay& way : cmc7_detail::ReadingWays()) {
        if (!way.available) {
            continue;
        }
        std::vector<std::uint8_t> verdicts;
        bool cr = false;
        const TCMC7::Contagem whole = way.lines(text, cr, &verdicts);
        Check(verdicts == expectedVerdicts && whole.Linhas == expectedVerdicts.size() && whole.Validas == expectedValid);
        Check(cr == (size > 0 && text.back() == '\r'));
        std::vector<std::uint8_t> fed;
        bool crFed = false;
        const TCMC7::Contagem first = way.lines(text.substr(0, blockCut), crFed, &fed);
        bool crCount = crFed;
        const TCMC7::Contagem second = way.lines(text.substr(blockCut), crFed, &fed);
        Check(way.lines(text.substr(blockCut), crCount, nullptr) == second && fed == verdicts);
        Check(first.Linhas + second.Linhas == whole.Linhas && first.Validas + second.Validas == whole.Validas);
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

// Check-digit rules of the band (modulus 10), of the top line (modulus 11)
// and of the branch, and the digit conversions they rest on.
//
// Every rule weighs every character with its digit value, digits or not, so
// no text is ever refused; callers that want digits alone remove the rest.
#include "CMC7.h"
#include "ShortText.h"

using cmc7_detail::ShortText;

std::int8_t TCMC7::ValorDigito(char c) noexcept
{
    // Code minus 48 wrapped into the signed 8-bit range (modular in C++20).
    return static_cast<std::int8_t>(static_cast<unsigned char>(c) - 48);
}

char TCMC7::CharDigito(std::int8_t value) noexcept
{
    return static_cast<char>(static_cast<unsigned char>(value + 48));
}

namespace {

// Sum of the first two decimal digits of a product above 9: the two digits
// of 10..99, and only the first two of 100..254 (the last one is not counted).
int FoldProduct(int p) noexcept
{
    if (p >= 100) {
        return p / 100 + (p / 10) % 10;
    }
    return p / 10 + p % 10;
}

// The check digit of a modulus-m rule: m minus the truncating remainder,
// "0" when that is 10 or more (remainder 0 and every negative sum).
char Complement(int sum, int modulus) noexcept
{
    const int d = modulus - sum % modulus;
    return d < 10 ? TCMC7::CharDigito(static_cast<std::int8_t>(d)) : '0';
}

} // namespace

char TCMC7::Modulo10(std::string_view text) noexcept
{
    text = ShortText(text);
    int sum = 0;
    int weight = 2;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        int p = ValorDigito(*it) * weight;
        if (p > 9) {
            p = FoldProduct(p);
        }
        sum += p;
        weight = weight == 2 ? 1 : 2;
    }
    return Complement(sum, 10);
}

char TCMC7::Modulo11(std::string_view text) noexcept
{
    text = ShortText(text);
    int sum = 0;
    int weight = 2;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        sum += ValorDigito(*it) * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    return Complement(sum, 11);
}

char TCMC7::DVAgencia(std::string_view agencia, std::string_view banco) noexcept
{
    agencia = ShortText(agencia);
    banco = ShortText(banco);
    int sum = 0;
    int weight = 9;
    for (auto it = agencia.rbegin(); it != agencia.rend(); ++it) {
        sum += ValorDigito(*it) * weight;
        weight = weight == 2 ? 9 : weight - 1;
    }
    const int r = sum % 11;
    if (r == 10) {
        if (banco == "001") {
            return 'X';
        }
        if (banco == "237") {
            return 'P';
        }
        return '0';
    }
    // A negative sum leaves a remainder of -10..0, which gives "&".."/" or "0".
    return CharDigito(static_cast<std::int8_t>(r));
}

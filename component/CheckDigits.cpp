// Check-digit rules of the band (modulus 10), of the top line (modulus 11)
// and of the branch, and the digit conversions they rest on.
//
// Every rule weighs every character with its digit value, digits or not, so
// no text is ever refused; callers that want digits alone remove the rest.
#include "CMC7.h"
#include "ShortText.h"


using cmc7_detail::Complement;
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


char TCMC7::Modulo10(std::string_view text) noexcept
{
    return cmc7_detail::Modulo10(ShortText(text));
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

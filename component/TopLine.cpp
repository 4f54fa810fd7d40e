// The top line's fields as the window leaves them: zero-filled on the left,
// the account prefix trimmed, and the check digits printed beside them.
#include "CMC7.h"
#include "ShortText.h"

#include <algorithm>

using cmc7_detail::ShortText;

std::string TCMC7::CompletaZeros(std::string_view text, int width)
{
    constexpr std::string_view zeros = "000000000000";
    text = ShortText(text);
    const auto length = static_cast<long long>(text.size());
    if (width <= length) {
        return std::string(text);
    }
    std::string filled(zeros.substr(0, static_cast<std::size_t>(std::min<long long>(width - length, 12))));
    filled += text;
    filled.resize(std::min(filled.size(), ShortTextMax));
    return filled;
}

std::string TCMC7::Apara(std::string_view text)
{
    text = ShortText(text);
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

TCMC7::LinhaSuperior TCMC7::CompletaLinha(std::string_view compe, std::string_view banco,
                                          std::string_view agencia, std::string_view conta,
                                          std::string_view cheque)
{
    LinhaSuperior l;
    l.Compe = CompletaZeros(compe, 3);
    l.Banco = CompletaZeros(banco, 3);
    l.Agencia = CompletaZeros(agencia, 4);
    l.Conta = CompletaZeros(conta, 10);
    l.Cheque = CompletaZeros(cheque, 6);
    l.DVAgencia = DVAgencia(l.Agencia, l.Banco);
    // C1 weighs the three fields as one text, cut to a short text.
    l.C1 = Modulo11(ShortText(l.Compe + l.Banco + l.Agencia));
    l.C2 = Modulo11(l.Conta);
    l.C3 = Modulo11(l.Cheque);
    return l;
}

// Generating the formatted band from the top-line fields.
#include "CMC7.h"
#include "ShortText.h"

#include <algorithm>

using cmc7_detail::IsDigit;
using cmc7_detail::ShortText;

namespace {

// The account with the bank-specific prefix in place of its first
// characters: the prefix, then the account's characters n+1..10 (as far as
// the account has them).  An empty prefix leaves the account as it is.
std::string MergePrefix(std::string_view conta, std::string_view prefixo)
{
    std::string merged(prefixo.empty() ? conta : prefixo);
    if (!prefixo.empty() && prefixo.size() < 10 && conta.size() > prefixo.size()) {
        merged += conta.substr(prefixo.size(), 10 - prefixo.size());
    }
    return merged;
}

// The printed band: '#' stands for a digit.
constexpr std::string_view kPrintedLayout = "<########<##########>############:";

bool IsDigitsOfWidth(std::string_view field, std::size_t width)
{
    return field.size() == width && std::all_of(field.begin(), field.end(), IsDigit);
}

} // namespace

std::string TCMC7::GeraCMC7(std::string_view banco, std::string_view agencia,
                            std::string_view compe, std::string_view cheque,
                            std::string_view conta, std::string_view tipo,
                            std::string_view prefixo)
{
    const std::string account = MergePrefix(ShortText(conta), ShortText(prefixo));

    // Only digit fields of their exact widths make a band: anything else
    // would shift digits across fields or give a band that fails validation.
    if (!IsDigitsOfWidth(banco, 3) || !IsDigitsOfWidth(agencia, 4)
        || !IsDigitsOfWidth(compe, 3) || !IsDigitsOfWidth(cheque, 6)
        || !IsDigitsOfWidth(tipo, 1) || !IsDigitsOfWidth(account, 10)) {
        return std::string(InvalidParameters);
    }

    std::string first;                 // band digits 1-7
    first.append(banco).append(agencia);
    std::string second;                // band digits 9-18
    second.append(compe).append(cheque).append(tipo);

    std::string band;
    band.reserve(34);
    band += '<';
    band += first;
    band += Modulo10(second);
    band += '<';
    band += second;
    band += '>';
    band += Modulo10(first);
    band += account;
    band += Modulo10(account);
    band += ':';
    return band;
}

bool TCMC7::FormatoImpresso(std::string_view text) noexcept
{
    return std::equal(text.begin(), text.end(), kPrintedLayout.begin(), kPrintedLayout.end(),
                      [](char c, char shape) { return shape == '#' ? IsDigit(c) : c == shape; });
}

std::string TCMC7::PosicoesImpressas(std::string_view text)
{
    if (!FormatoImpresso(text)) {
        return std::string(text);
    }
    std::string printed;
    printed.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        printed += text[i];
        if ((text[i] == '<' && i > 0) || text[i] == '>') {
            printed += ' ';
        }
    }
    return printed;
}

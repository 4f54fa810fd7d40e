// The component's published properties and their storing by name.
#include "CMC7.h"
#include "ShortText.h"

using cmc7_detail::ShortText;

// Keeps the band text whether or not it is valid, then derives the flag and the five parts from
// it, so all seven properties agree on return. The single setters can break that agreement
// afterwards.
void TCMC7::AtribuiCMC7(std::string_view band)
{
    // Cut before use: validation and extraction below read the stored text, not the argument, so
    // bytes past the 255th have no effect.
    FCMC7 = ShortText(band);
    FValido = ValidaCMC7(FCMC7);
    if (FValido) {
        FCompe = ExtraiCompe(FCMC7);
        FBanco = ExtraiBanco(FCMC7);
        FAgencia = ExtraiAgencia(FCMC7);
        FConta = ExtraiConta(FCMC7);
        FCheque = ExtraiCheque(FCMC7);
    } else {
        for (std::string* part : {&FCompe, &FBanco, &FAgencia, &FConta, &FCheque}) {
            *part = InvalidPart;
        }
    }
}

// The part setters only cut the value to 255 bytes. They check nothing and leave the band, the
// flag and the other parts as they were.
void TCMC7::SetCompe(std::string_view value) { FCompe = ShortText(value); }
void TCMC7::SetBanco(std::string_view value) { FBanco = ShortText(value); }
void TCMC7::SetAgencia(std::string_view value) { FAgencia = ShortText(value); }
void TCMC7::SetConta(std::string_view value) { FConta = ShortText(value); }
void TCMC7::SetCheque(std::string_view value) { FCheque = ShortText(value); }

// CMC7 must stay first: restoring it rewrites the parts and the flag, so any entry replayed before
// it would be lost.
std::vector<TCMC7::StoredProperty> TCMC7::StoreProperties() const
{
    return {
        {"CMC7", FCMC7},     {"Compe", FCompe}, {"Banco", FBanco},   {"Agencia", FAgencia},
        {"Conta", FConta},   {"Cheque", FCheque}, {"Valido", FValido},
    };
}

// Returns false, with nothing changed, for an unknown name or a value of the wrong type. Names
// match exactly, case included.
bool TCMC7::RestoreProperty(std::string_view name, const PropertyValue& value)
{
    if (name == "Valido") {
        const bool* flag = std::get_if<bool>(&value);
        if (flag != nullptr) {
            FValido = *flag;
        }
        return flag != nullptr;
    }
    const std::string* text = std::get_if<std::string>(&value);
    if (text == nullptr) {
        return false;
    }
    if (name == "CMC7") {
        AtribuiCMC7(*text);
    } else if (name == "Compe") {
        SetCompe(*text);
    } else if (name == "Banco") {
        SetBanco(*text);
    } else if (name == "Agencia") {
        SetAgencia(*text);
    } else if (name == "Conta") {
        SetConta(*text);
    } else if (name == "Cheque") {
        SetCheque(*text);
    } else {
        return false;
    }
    return true;
}

// TCMC7: the CMC-7 magnetic band of Brazilian bank cheques.
//
// The band is the line of magnetic-ink digits at the foot of a cheque: 30
// digits in three groups, three of which are check digits.  This component
// generates a band from the fields of the cheque's top line, tells whether a
// band text (as a cheque reader delivers it, separators and all) is a valid
// band, splits a band into its parts, and computes the check digits printed
// on the top line.
//
// Texts are single-byte Windows-1252 texts of at most 255 characters ("short
// texts"): every text argument is cut to its first 255 bytes, and every text
// result fits in 255 bytes.  Failures are values, never exceptions.
//
//   TCMC7::GeraCMC7("237", "2862", "048", "000173", "0000982642", "5", "")
//       == "<23728624<0480001735>900009826421:"
//   TCMC7::ValidaCMC7("237 2862 4 048 000173 5 9 0000982642 1") == true
//   TCMC7::ExtraiConta("<23728624>0480001735>9*466*00982642:") == "4660098264"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class TCMC7 {
public:
    // Longest text the component takes or gives; longer arguments are cut.
    static constexpr std::size_t ShortTextMax = 255;
    // Number of digits in a band.
    static constexpr std::size_t BandDigits = 30;
    // Given in place of a part of a band that cannot be taken (Windows-1252).
    static constexpr std::string_view InvalidPart = "CMC7 Inv\xE1lido !";
    // Given by GeraCMC7 in place of a band when the fields do not fill one.
    static constexpr std::string_view InvalidParameters = "Parametros incorretos.";

    // ---- Check digits and digit conversions ----------------------------

    // Digit value of a character: its code minus 48, as a signed 8-bit
    // number ("0".."9" give 0..9, " " gives -16, code 176 gives -128).
    static std::int8_t ValorDigito(char c) noexcept;
    // Character whose code is the value plus 48, modulo 256.
    static char CharDigito(std::int8_t value) noexcept;
    // Modulus-10 check digit of the band (weights 2, 1 from the right;
    // products above 9 folded to the sum of their first two decimal digits).
    static char Modulo10(std::string_view text) noexcept;
    // Modulus-11 check digit of the top line's C1, C2 and C3 (weights 2..9
    // from the right, repeating).
    static char Modulo11(std::string_view text) noexcept;
    // Branch check digit (weights 9..2 from the right, repeating); remainder
    // 10 gives "X" for bank "001", "P" for bank "237", otherwise "0".
    static char DVAgencia(std::string_view agencia, std::string_view banco) noexcept;

    // ---- Reading a band --------------------------------------------------

    // The characters "0".."9" of the text, in their order.
    static std::string SoNumeros(std::string_view text);
    // True when the digits of the band text form a valid band: exactly 30
    // digits whose three check digits are right.
    static bool ValidaCMC7(std::string_view band) noexcept;
    // One part of a band text: band digits 1-3, 4-7, 9-11, 12-17 and 20-29.
    // The check digits are not tested; a band text without exactly 30 digits
    // gives InvalidPart.
    static std::string ExtraiBanco(std::string_view band);
    static std::string ExtraiAgencia(std::string_view band);
    static std::string ExtraiCompe(std::string_view band);
    static std::string ExtraiCheque(std::string_view band);
    static std::string ExtraiConta(std::string_view band);

    // ---- Generating a band -----------------------------------------------

    // The 34-character formatted band "<bbbaaaak<cccqqqqqqt>kpppcccccccck:"
    // built from the top-line fields, the optional account prefix taking the
    // place of the account's first characters; InvalidParameters unless the
    // bank has 3 digits, the branch 4, the clearing code 3, the cheque
    // number 6, the type 1 and the (merged) account 10.
    static std::string GeraCMC7(std::string_view banco, std::string_view agencia,
                                std::string_view compe, std::string_view cheque,
                                std::string_view conta, std::string_view tipo,
                                std::string_view prefixo);

    // ---- Published properties --------------------------------------------

    // Stores the band text as given, validates it and sets the five parts
    // (each InvalidPart when the band is not valid).
    void AtribuiCMC7(std::string_view band);

    const std::string& CMC7() const noexcept { return FCMC7; }
    const std::string& Compe() const noexcept { return FCompe; }
    const std::string& Banco() const noexcept { return FBanco; }
    const std::string& Agencia() const noexcept { return FAgencia; }
    const std::string& Conta() const noexcept { return FConta; }
    const std::string& Cheque() const noexcept { return FCheque; }
    bool Valido() const noexcept { return FValido; }

    // These store the value and nothing else.
    void SetCompe(std::string_view value);
    void SetBanco(std::string_view value);
    void SetAgencia(std::string_view value);
    void SetConta(std::string_view value);
    void SetCheque(std::string_view value);
    void SetValido(bool value) noexcept { FValido = value; }

    // Storing and restoring the published properties by name, as a window's
    // layout description does.  StoreProperties lists all seven in published
    // order: CMC7, Compe, Banco, Agencia, Conta, Cheque, Valido.
    using PropertyValue = std::variant<std::string, bool>;
    struct StoredProperty {
        std::string_view name;
        PropertyValue value;
        friend bool operator==(const StoredProperty&, const StoredProperty&) = default;
    };
    std::vector<StoredProperty> StoreProperties() const;
    // Restores one property; a restored CMC7 goes through AtribuiCMC7.
    // Returns false, changing nothing, for an unknown name or a value of the
    // wrong type.
    bool RestoreProperty(std::string_view name, const PropertyValue& value);

private:
    std::string FCheque;
    std::string FBanco;
    std::string FCMC7;
    std::string FConta;
    std::string FCompe;
    std::string FAgencia;
    bool FValido = false;
};

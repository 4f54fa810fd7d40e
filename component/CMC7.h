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
//
//   const TCMC7::Leitura r = TCMC7::LeBanda("<23728624<0480001735>900009826421:");
//   r.Valida == true, r.Digitos == 30, r.Banco() == "237", r.Conta() == "0000982642"
#pragma once

#include <array>
#include <bit>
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
    // True when the text is laid out as the band is printed and as
    // GeraCMC7 writes it: "<", 8 digits, "<", 10 digits, ">", 12 digits,
    // ":" (34 characters; the check digits are not tested).  A reader of
    // the printed band needs it: a symbol misread as another symbol leaves
    // the digits valid.
    static bool FormatoImpresso(std::string_view text) noexcept;
    // The band as the positions printed on the cheque: a band laid out as
    // FormatoImpresso requires is printed in 36 positions, a blank one
    // (a space) after the second "<" and one after ">"
    // ("<23728624< 0480001735> 946609826428:").  Any other text is printed
    // as it stands, a position per character.
    static std::string PosicoesImpressas(std::string_view text);
    // One part of a band text: band digits 1-3, 4-7, 9-11, 12-17 and 20-29.
    // The check digits are not tested; a band text without exactly 30 digits
    // gives InvalidPart.
    static std::string ExtraiBanco(std::string_view band);
    static std::string ExtraiAgencia(std::string_view band);
    static std::string ExtraiCompe(std::string_view band);
    static std::string ExtraiCheque(std::string_view band);
    static std::string ExtraiConta(std::string_view band);

    // ---- Reading a band once ---------------------------------------------

    // One check digit of a 30-digit band: where it stands, what the band
    // holds there and what the modulus-10 rule gives for the digits it covers
    // (position 8 covers 9-18, position 19 covers 1-7, position 30 covers 20-29).
    struct Verificador {
        std::uint8_t Posicao = 0; // band position, counted from 1
        char Lido = '\0';         // the digit found there
        char Calculado = '\0';    // the digit it should be
        bool Certo() const noexcept { return Lido == Calculado; }
        friend bool operator==(const Verificador&, const Verificador&) = default;
    };

    // Everything a band text says, read in one pass over its first 255
    // bytes.  Holds no pointers: a copy is as good as the original, and the
    // parts are views into the copy they are asked of.
    struct Leitura {
        std::size_t Digitos = 0;          // digit characters among the first 255 bytes
        bool Valida = false;              // 30 digits and every check digit right
        std::array<char, 30> Banda{};     // the 30 digits; zeros unless TemBanda()
        std::array<Verificador, 3> Verificadores{}; // positions 8, 19, 30; only when TemBanda()

        bool TemBanda() const noexcept { return Digitos == BandDigits; }
        // The 30 digits, and the parts as the Extrai* operations give them;
        // each empty when the text does not hold exactly 30 digits.
        std::string_view Numeros() const noexcept { return Parte(1, 30); }
        std::string_view Banco() const noexcept { return Parte(1, 3); }
        std::string_view Agencia() const noexcept { return Parte(4, 7); }
        std::string_view Compe() const noexcept { return Parte(9, 11); }
        std::string_view Cheque() const noexcept { return Parte(12, 17); }
        std::string_view Conta() const noexcept { return Parte(20, 29); }
        friend bool operator==(const Leitura&, const Leitura&) = default;

    private:
        std::string_view Parte(std::size_t first, std::size_t last) const noexcept
        {
            return TemBanda() ? std::string_view(Banda.data() + first - 1, last - first + 1)
                              : std::string_view();
        }
    };

    // Reads the band text once: what ValidaCMC7, SoNumeros (its size) and
    // the five Extrai* would say of it, and which check digit is wrong.
    // Allocates nothing.  (ValidaCMC7 alone is quicker when only the
    // verdict is needed.)
    static Leitura LeBanda(std::string_view band) noexcept;

    // ---- Judging many lines ------------------------------------------------

    // How many lines a batch judged, and how many of them were valid bands.
    struct Contagem {
        std::size_t Linhas = 0;
        std::size_t Validas = 0;
        friend bool operator==(const Contagem&, const Contagem&) = default;
    };

    // Judges every line of a buffer of lines, as a batch reads a file: CR,
    // LF and CR LF each end a line (CR LF counts once), a last line without
    // an end counts, and each line is read like any band text (its first 255
    // bytes), for its validity only.  Appends one verdict per line to
    // `veredictos` (1 valid, 0 not) and returns how many lines were valid.
    static std::size_t ValidaLinhas(std::string_view linhas, std::vector<std::uint8_t>& veredictos);
    // The same, counting only: no verdicts, nothing allocated.
    static Contagem ContaLinhas(std::string_view linhas) noexcept;

    // The same for a long input fed in blocks.  Cut the input at line ends
    // (after a CR or an LF): a block's last line without an end counts as a
    // line, so only the input's last block should have one.  A CR LF may be
    // cut between its two bytes: `crNoFim` carries that across.  Start it
    // false; each call reads it (true: the previous block ended in CR, so an
    // LF opening this block completes that line end and is no line of its
    // own) and sets it to whether this block ends in CR (an empty block
    // leaves it as it was).
    static std::size_t ValidaLinhas(std::string_view bloco, std::vector<std::uint8_t>& veredictos, bool& crNoFim);
    static Contagem ContaLinhas(std::string_view bloco, bool& crNoFim) noexcept;

    // ---- Finding where lines end ----------------------------------------

    // The line ends of a block, found as ValidaLinhas and ContaLinhas find
    // them (64 bytes at a time, in the fastest way the processor has), for
    // a caller that walks the lines itself.  For the block's k-th 64 bytes
    // (the last ones may be fewer), bit i of mascaras[k] is set when byte
    // 64k + i ends a line: an LF, a lone CR, or the CR of a CR LF (its LF is
    // left unmarked).  `mascaras` must hold (bloco.size() + 63) / 64 values.
    // `crNoFim` as for the block functions above: an LF that opens the
    // block after a CR is left unmarked.  Returns how many ends it marked.
    static std::size_t MarcaFinsDeLinha(std::string_view bloco, std::uint64_t* mascaras, bool& crNoFim) noexcept;

    // The lines of a text, their ends found once with MarcaFinsDeLinha: how
    // many there are, then each of them, in as many walks as the caller
    // likes (a walk may stop after any line and resume there).
    class FinsDeLinha {
    public:
        // Finds the ends of `texto`, which must outlive the walks, and
        // counts its lines: its ends, and one more when it does not end at
        // one (a last line without its end).
        void Acha(std::string_view texto);
        // Room for a text of up to `bytes` bytes, so that Acha allocates
        // nothing for one as long.
        void Reserva(std::size_t bytes) { mascaras_.reserve((bytes + 63) / 64); }
        std::size_t Linhas() const noexcept { return linhas_; }

        // Calls f(inicio, fim) for each line from byte `de` (where a line
        // begins), `fim` at its end or at the end of the text, until f
        // returns false.  Returns the offset past the last line handed out,
        // its whole end (a CR LF's LF too) included.
        template <class F>
        std::size_t Cada(std::size_t de, F&& f) const
        {
            const char* const p = texto_.data();
            const std::size_t n = texto_.size();
            std::size_t inicio = de;
            for (std::size_t b = de / 64; b < mascaras_.size(); ++b) {
                std::uint64_t m = mascaras_[b];
                if (b == de / 64) {
                    m &= ~std::uint64_t{0} << (de % 64);
                }
                for (; m != 0; m &= m - 1) {
                    const std::size_t fim = 64 * b + static_cast<std::size_t>(std::countr_zero(m));
                    const bool mais = f(p + inicio, p + fim);
                    // The LF of a CR LF goes with its CR.
                    inicio = fim + 1 + static_cast<std::size_t>(p[fim] == '\r' && fim + 1 < n && p[fim + 1] == '\n');
                    if (!mais) {
                        return inicio;
                    }
                }
            }
            if (inicio < n) {
                f(p + inicio, p + n);
                inicio = n;
            }
            return inicio;
        }

    private:
        std::string_view texto_;
        std::vector<std::uint64_t> mascaras_;
        std::size_t linhas_ = 0;
    };

    // ---- The top line as the window leaves it -----------------------------

    // The text with zeros on its left up to `width` characters, at most
    // twelve of them; a text already as long is left as it is (cut to 255).
    static std::string CompletaZeros(std::string_view text, int width);
    // The text without the control characters and spaces (codes 0 to 32) at
    // either end, as the account prefix is taken.
    static std::string Apara(std::string_view text);

    // The top-line fields zero-filled (clearing code 3, bank 3, branch 4,
    // account 10, cheque number 6) and the check digits printed beside
    // them: the branch's, C1 (clearing code, bank and branch), C2 (account)
    // and C3 (cheque number).
    struct LinhaSuperior {
        std::string Compe, Banco, Agencia, Conta, Cheque;
        char DVAgencia = '0', C1 = '0', C2 = '0', C3 = '0';
        friend bool operator==(const LinhaSuperior&, const LinhaSuperior&) = default;
    };
    static LinhaSuperior CompletaLinha(std::string_view compe, std::string_view banco,
                                       std::string_view agencia, std::string_view conta,
                                       std::string_view cheque);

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

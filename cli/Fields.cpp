/*
 * Checks the digits of a field, turns text of unknown encoding into UTF-8 and reduces header names
 * to a comparable key. The code that walks over characters rests on Utf8Text: it keeps well-formed
 * input, reads the rest as Windows-1252, and so hands DecodeUtf8 text that it can decode to the
 * end. DigitsProblem takes that path to quote a bad value, HeaderKey to fold letters. The widths
 * come from the engine once and are then shared by all callers.
 */
#include "Fields.h"

#include "CMC7.h"
#include "Windows1252.h"

namespace cli {
namespace {

// The code point of the well-formed UTF-8 sequence at s[i], advancing i;
// false for an ill-formed one.
bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& cp)
{
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte
    // such as 0xA9 matches no pattern and gives 0.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        return false;
    }
    // The mask keeps the lead byte's payload: 0x7F >> 2 is 0x1F, the five low bits of a two-byte
    // lead.
    char32_t value = n == 1 ? c : c & (0x7FU >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            return false;
        }
        value = (value << 6) | (b & 0x3FU);
    }
    // The least value for each length rejects overlong forms: C0 80 decodes to 0, below 0x80.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    // cp and i change only on success, so a loop that ignored a false result would not move on.
    cp = value;
    i += n;
    return true;
}

bool WellFormedUtf8(std::string_view s)
{
    char32_t cp = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (!DecodeUtf8(s, i, cp)) {
            return false;
        }
    }
    return true;
}

// U+00E9 becomes C3 A9. The caller must pass a valid code point, since none is refused here.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A quoted value for a message: valid UTF-8, control characters shown as
// '?' (a message may go to a terminal), and cut after 40 characters so that
// a row stays readable whatever the cell held.
std::string Quoted(std::string_view value)
{
    const std::string text = Utf8Text(value);
    std::string out = "\"";
    std::size_t i = 0;
    char32_t cp = 0;
    for (int shown = 0; i < text.size() && shown < 40; ++shown) {
        const std::size_t from = i;
        DecodeUtf8(text, i, cp);
        if (cp < 0x20 || cp == 0x7F) {
            out += '?';
        } else {
            out.append(text, from, i - from);
        }
    }
    out += i < text.size() ? "…\"" : "\"";
    return out;
}

} // namespace

const FieldWidths& Widths()
{
    static const FieldWidths widths = [] {
        // Filling five empty fields gives strings of zeros whose lengths are the widths. The
        // values below follow the struct's member order and share one type, so a swap would
        // compile.
        const TCMC7::LinhaSuperior zeros = TCMC7::CompletaLinha("", "", "", "", "");
        return FieldWidths{zeros.Banco.size(), zeros.Agencia.size(), zeros.Compe.size(), zeros.Cheque.size(),
                           zeros.Conta.size(), 1, zeros.Conta.size()};
    }();
    return widths;
}

std::string DigitsProblem(std::string_view name, std::string_view value, std::size_t digits)
{
    bool onlyDigits = true;
    for (const char c : value) {
        onlyDigits = onlyDigits && c >= '0' && c <= '9';
    }
    if (onlyDigits && value.size() <= digits) {
        return {};
    }
    return std::string(name) + ": " + DigitsRule(digits) + " (" + Quoted(value) + ")";
}

// The result is a view into the caller's text, which must outlive it.
std::string_view Trim(std::string_view text)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // letters at the ends would be trimmed as blanks.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string DigitsRule(std::size_t digits)
{
    return digits == 1 ? "um dígito só" : "só dígitos, no máximo " + std::to_string(digits);
}

std::string Utf8Text(std::string_view bytes)
{
    if (WellFormedUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    for (const char32_t cp : windows1252::ToUnicode(bytes)) {
        AppendUtf8(out, cp);
    }
    return out;
}

std::string HeaderKey(std::string_view name)
{
    // Latin-1's letters U+00C0 to U+00FF without their accents.
    static constexpr std::string_view kBase = "aaaaaaaceeeeiiiidnooooo*ouuuuytsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    const std::string text = Utf8Text(Trim(name));
    std::string key;
    char32_t cp = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t from = i;
        DecodeUtf8(text, i, cp);
        if (cp >= 'A' && cp <= 'Z') {
            key += static_cast<char>(cp - 'A' + 'a');
        } else if (cp >= 0xC0 && cp <= 0xFF) {
            // É is U+00C9, index 9, and é is U+00E9, index 41; both give e.
            key += kBase[cp - 0xC0];
        } else {
            key.append(text, from, i - from);
        }
    }
    return key;
}

} // namespace cli

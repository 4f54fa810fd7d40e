// The top-line fields as the tool takes them from options and CSV cells:
// what each must hold, and the texts that name a problem with one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// The most digits each field holds.  The top-line widths are the engine's,
// those to which it fills each field with zeros as the window does; the
// account prefix takes the place of the account's first digits, so it holds
// no more than the account; the type is the band's one type digit.
struct FieldWidths {
    std::size_t banco, agencia, compe, cheque, conta, tipo, prefixo;
};
const FieldWidths& Widths();

// What is wrong with a field's value, or "" when it is up to `digits`
// ASCII digits (none at all being fine too: an empty field is the caller's
// rule).  `name` is how the message names the field.  The value is quoted
// as valid UTF-8.
std::string DigitsProblem(std::string_view name, std::string_view value, std::size_t digits);

// The text without the spaces, tabs and other control characters (codes 0
// to 32) at either end, whatever its length.
std::string_view Trim(std::string_view text);

// "só dígitos, no máximo 4" ("um dígito só" for one).
std::string DigitsRule(std::size_t digits);

// The text as valid UTF-8: already well-formed UTF-8 stays as it is;
// anything else is read as Windows-1252, the code page of the engine and
// of spreadsheets saved on Windows.
std::string Utf8Text(std::string_view bytes);

// A CSV header name as it is compared: trimmed, its letters in lower case
// and without accents ("Agência", "AGENCIA" and "agencia" are the same).
std::string HeaderKey(std::string_view name);

} // namespace cli

// The top-line fields as the tool takes them from options and CSV cells:
// what each must hold, and the texts that name a problem with one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// The most digits each field holds: the widths to which the window fills it
// with zeros (the account prefix takes the place of the account's first
// digits, so it holds no more than the account).
constexpr std::size_t kBancoDigits = 3, kAgenciaDigits = 4, kCompeDigits = 3, kChequeDigits = 6,
                      kContaDigits = 10, kTipoDigits = 1, kPrefixoDigits = 10;

// What is wrong with a field's value, or "" when it is up to `digits`
// ASCII digits (none at all being fine too: an empty field is the caller's
// rule).  `name` is how the message names the field.  The value is quoted
// as valid UTF-8.
std::string DigitsProblem(std::string_view name, std::string_view value, std::size_t digits);

// The text as valid UTF-8: already well-formed UTF-8 stays as it is;
// anything else is read as Windows-1252, the code page of the engine and
// of spreadsheets saved on Windows.
std::string Utf8Text(std::string_view bytes);

// A CSV header name as it is compared: trimmed, its letters in lower case
// and without accents ("Agência", "AGENCIA" and "agencia" are the same).
std::string HeaderKey(std::string_view name);

} // namespace cli

// The tool's own Portuguese texts for the system's error numbers, used in
// place of the C library's English ones.
#pragma once

#include <functional>
#include <string>

namespace cli {

// The message for an errno from opening, reading or writing a file; an
// error without a text of its own is named by its number.
std::string ErrnoText(int error);

// Runs a program's body; what the system refuses on the way (memory,
// threads) is told in the tool's own words with the error status, rather
// than ending the program with the library's English ones.
int RunTellingRefusals(const std::function<int()>& body);

} // namespace cli

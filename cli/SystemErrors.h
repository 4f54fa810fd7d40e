// The tool's own Portuguese texts for the system's error numbers, used in
// place of the C library's English ones.
#pragma once

#include <string>

namespace cli {

// The message for an errno from opening, reading or writing a file; an
// error without a text of its own is named by its number.
std::string ErrnoText(int error);

} // namespace cli

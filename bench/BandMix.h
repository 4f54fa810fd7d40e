// The mix of captured band lines the benchmarks read, as a cheque reader
// batch might hold them: about 90% valid bands in assorted layouts
// (formatted, spaced, bare digits, a label in front) and about 10% invalid
// (a changed digit, 29 or 31 digits, empty lines, garbage).  The same seed
// gives the same lines everywhere.
#pragma once

#include "CMC7.h"

#include <random>
#include <string>

namespace bench {

// Calls `emit(out)` whenever `out` is about a megabyte long, and once at the
// end; `out` is cleared after each call.
template <class Emit>
void MakeBands(long long count, Emit&& emit)
{
    std::mt19937_64 rng(20261215);
    std::uniform_int_distribution<int> digit(0, 9), percent(0, 99), layout(0, 3), anyByte(33, 126);
    auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += static_cast<char>('0' + digit(rng));
        }
        return s;
    };
    std::string out;
    out.reserve(1 << 20);
    for (long long i = 0; i < count; ++i) {
        const std::string band = TCMC7::GeraCMC7(digits(3), digits(4), digits(3), digits(6), digits(10),
                                                 "5", percent(rng) < 20 ? digits(3) : "");
        const int p = percent(rng);
        std::string line;
        if (p < 90) {
            const std::string d = TCMC7::SoNumeros(band);
            switch (layout(rng)) {
            case 0: line = band; break;
            case 1:
                line = d.substr(0, 3) + ' ' + d.substr(3, 4) + ' ' + d.substr(7, 1) + ' ' + d.substr(8, 3) + ' '
                    + d.substr(11, 6) + ' ' + d.substr(17, 1) + ' ' + d.substr(18, 1) + ' ' + d.substr(19, 10)
                    + ' ' + d.substr(29, 1);
                break;
            case 2: line = d; break;
            default: line = "Banda: " + band; break;
            }
        } else if (p < 93) {
            line = band;
            char& c = line[static_cast<std::size_t>(1 + percent(rng) % 7)];
            c = static_cast<char>('0' + (c - '0' + 1) % 10);
        } else if (p < 95) {
            line = band.substr(0, 20) + band.substr(21); // 29 digits
        } else if (p < 97) {
            line = band.substr(0, 20) + "7" + band.substr(20); // 31 digits
        } else if (p < 98) {
            line.clear();
        } else {
            for (int k = 0; k < 20 + percent(rng) / 4; ++k) {
                line += static_cast<char>(anyByte(rng));
            }
        }
        out += line;
        out += '\n';
        if (out.size() > (1 << 20) - 128) {
            emit(out);
            out.clear();
        }
    }
    emit(out);
}

} // namespace bench

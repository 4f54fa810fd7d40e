// Writes N lines of captured bands to standard output, in the mix of
// BandMix.h.
//
//   cmc7_make_bands 10000000 > bands.txt
#include "BandMix.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const long long count = argc > 1 ? std::atoll(argv[1]) : 1000000;
    bench::MakeBands(count, [](const std::string& out) { std::fwrite(out.data(), 1, out.size(), stdout); });
    return 0;
}

// The band of a cheque picture for the window: reads a picture file (PNG,
// JPEG, TIFF, WebP) and gives the band as a cheque reader would deliver it, or a
// message saying why there is none.  Plain C++, no toolkit.
#pragma once

#include <string>

struct TBandaDaImagem {
    // A band was found: Banda holds it; otherwise Mensagem says why not.
    bool Encontrada = false;
    // The band as printed ("<8 digits<10 digits>12 digits:"), '?' for a
    // character read without confidence.  It may still fail validation.
    std::string Banda;
    // For the user, in Windows-1252 as the window's texts are.
    std::string Mensagem;
    // The page it came from, from 1 (a TIFF file may hold many).
    int Pagina = 0;
};

// Reads every page of the file and keeps the first one whose band is read
// with confidence and valid; failing that, the first one where a band was
// found at all.  Without a valid band, a page that cannot be decoded makes
// the whole picture unreadable (the band may be on it).  Never throws.
TBandaDaImagem LeBandaDaImagem(const std::string& caminho);

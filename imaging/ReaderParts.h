// The reader's inner parts, apart so each can be tested and timed alone:
// finding the band's likely lines in a picture, then following one line,
// straightening the band along it and decoding its strokes.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "BandReader.h"
#include "ImageView.h"
#include "OutlineReading.h"

namespace cmc7::leitor {

// A place where a band may lie: a point on its middle line, the line's
// unit direction (one of the two reading ways) and the band's rough
// thickness across it, in picture pixels.
struct Candidato {
    double cx = 0, cy = 0;
    double dx = 1, dy = 0;
    double espessura = 0;
    double forca = 0;     // how strongly it looks like a band
    double densidade = 0; // its mean strength per block of the picture
};

// Lines of vertical strokes in the picture, best first, at most `maximo`;
// bands running down the picture (turned by 90 degrees) are found too.
// With `ampliada`, the picture is searched at twice its size (for small
// pictures where the band is a few blocks long and two at most high).
std::vector<Candidato> ProcuraCandidatos(ImageView imagem, std::size_t maximo, bool ampliada = false);

// One band as decoded along a candidate line.
struct Decodificada {
    bool Encontrada = false;
    std::string Texto;              // '?' for uncertain characters
    std::vector<float> Confiancas;
    std::array<Ponto, 4> Cantos{};
    double Qualidade = 0;           // to choose among candidates
    // Each character's outline grid, in the order of Texto, gathered only
    // for building the outline model offline (see Coleta).
    std::vector<GradeContorno> Grades;
    // Grids that hold no character (blank places, halfway between two
    // places), gathered only for the outline model.
    std::vector<GradeContorno> GradesVazias;
};

// Which frames of the band along the line are read: the one fitted first,
// or only those fitted other ways where they differ from it (none found:
// not Encontrada), for a second look at the likeliest lines of a picture
// where the first read no whole band.
enum class Molduras { Primeira, Outras };

// Which frames are decoded: any, or only those long enough to hold a whole
// band (a camera frame, where a piece of the band cut off by the frame's
// edge is read whole in a later frame).
enum class Extensao { Qualquer, BandaInteira };

// The band's frames fitted along a line in a first look, kept so that a
// second look at the same line need not fit them again.
struct Enquadramento;

// With `guardado`: frames kept there from an earlier call along the same
// candidate are used, and frames fitted here are kept there.
Decodificada DecodificaLinha(ImageView imagem, const Candidato& candidato, Molduras molduras = Molduras::Primeira,
                             Extensao extensao = Extensao::Qualquer,
                             std::shared_ptr<const Enquadramento>* guardado = nullptr);

// How good a line's reading is, to choose among candidates: the sum of its
// characters' confidences, half a point for each end of the band's frame
// ('<' first, ':' last), and 1000 for a whole band (every character read,
// the check digits right, the symbols where a cheque prints them).
double QualidadeDaLeitura(const std::string& texto, double somaConfiancas);

// For building the outline model offline: read every line left to right
// in the picture, and give each character's grid also at four places and
// widths a little off (Grades then holds five per character).
struct ModoColeta {
    bool Ativo = false;
};
inline thread_local ModoColeta Coleta;

// A character at or above this confidence is taken as read.
inline constexpr float ConfiancaMinima = 0.5f;

} // namespace cmc7::leitor

#include "BandDrawing.h"

namespace cmc7 {

// Placeholder until the drawing lands.
bool PodeDesenhar(char) noexcept { return false; }
std::optional<std::string> DesenhaSvg(std::string_view, ErroDesenho*) { return std::nullopt; }
std::optional<GrayImage> DesenhaImagem(std::string_view, double, ErroDesenho*) { return std::nullopt; }

} // namespace cmc7

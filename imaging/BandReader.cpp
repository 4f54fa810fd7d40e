#include "BandReader.h"

namespace cmc7 {

// Placeholder until the reader lands.
BandaLida LeBandaImagem(ImageView) { return {}; }
std::string MotivoLeitura(const BandaLida& lida) { return lida.Lida() ? std::string() : "banda não encontrada"; }

} // namespace cmc7

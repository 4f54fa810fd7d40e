#include "ImageFiles.h"

namespace cmc7 {

// Placeholder until the decoders land.
FormatoImagem DetectaFormato(std::span<const std::uint8_t>) noexcept { return FormatoImagem::Desconhecido; }
std::string LeArquivoImagem(const std::string&, const std::function<void(PaginaImagem&&)>&)
{
    return "formato de imagem não suportado";
}
std::string LeBytesImagem(std::span<const std::uint8_t>, const std::function<void(PaginaImagem&&)>&)
{
    return "formato de imagem não suportado";
}
bool CodificaPng(ImageView, double, std::vector<std::uint8_t>&, std::string& erro) { erro = "indisponível"; return false; }
bool CodificaJpeg(ImageView, int, std::vector<std::uint8_t>&, std::string& erro) { erro = "indisponível"; return false; }
bool CodificaTiff(std::span<const ImageView>, bool, std::vector<std::uint8_t>&, std::string& erro)
{
    erro = "indisponível";
    return false;
}

} // namespace cmc7

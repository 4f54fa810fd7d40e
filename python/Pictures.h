// The band on paper in the Python module: le_imagem, desenha and the
// LeituraImagem they give.
#pragma once

#include <pybind11/pybind11.h>

namespace cmc7py {

// Adds LeituraImagem, le_imagem and desenha to the module.
void RegistraImagens(pybind11::module_& m);

} // namespace cmc7py

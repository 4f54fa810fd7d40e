// The band on paper in Python: le_imagem reads the band from a picture (a
// file's path, its bytes, or grey pixels through the buffer protocol) and
// desenha draws a band as SVG or PNG.  Decoding, reading and drawing run
// without the interpreter lock; only what crosses to Python holds it.
#include "Pictures.h"

#include "BandDrawing.h"
#include "BandReader.h"
#include "ImageFiles.h"
#include "Text.h"

#include <pybind11/stl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace cmc7py {

namespace {

// ---- The result ---------------------------------------------------------------

struct LeituraImagem {
    cmc7::BandaLida banda;
    int pagina = 1;
    int paginas = 1;
};

// The page whose band the whole picture stands for: the first read with
// confidence and valid; failing that, the first where a band was found;
// failing that, the first page.  Keeps only the reading of each page, never
// its pixels.
class EscolhaDePagina {
public:
    void Le(cmc7::PaginaImagem&& pagina)
    {
        ++paginas_;
        if (escolhida_ && escolhida_->banda.Lida()) {
            return;
        }
        if (!pagina.Erro.empty()) {
            if (erro_.empty()) {
                erro_ = "p\u00e1gina " + std::to_string(pagina.Pagina) + ": " + pagina.Erro;
            }
            return;
        }
        LeituraImagem lida{cmc7::LeBandaImagem(pagina.Imagem.view()), pagina.Pagina, 0};
        const bool melhor = !escolhida_ || (lida.banda.Lida() && !escolhida_->banda.Lida())
            || (lida.banda.Encontrada && !escolhida_->banda.Encontrada);
        if (melhor) {
            escolhida_ = std::move(lida);
        }
    }
    // The chosen page, or the error that left none to choose.
    std::optional<LeituraImagem> Resultado()
    {
        if (escolhida_) {
            escolhida_->paginas = paginas_;
        }
        return std::move(escolhida_);
    }
    const std::string& ErroDePagina() const noexcept { return erro_; }

private:
    std::optional<LeituraImagem> escolhida_;
    std::string erro_;
    int paginas_ = 0;
};

// ---- What le_imagem is given ------------------------------------------------------

[[noreturn]] void ErroDeArquivo(PyObject* tipo, int numero, const std::string& mensagem, py::handle caminho)
{
    const py::object erro = py::reinterpret_borrow<py::object>(tipo)(numero, mensagem, caminho);
    PyErr_SetObject(tipo, erro.ptr());
    throw py::error_already_set();
}

// The bytes of a path as the file system takes them (str through the file
// system encoding, os.PathLike through os.fspath).
std::string BytesDoCaminho(py::handle caminho)
{
    PyObject* caminhoFs = nullptr;
    if (PyUnicode_FSConverter(caminho.ptr(), &caminhoFs) == 0) {
        // Python's own texts are in English.
        if (PyErr_ExceptionMatches(PyExc_UnicodeError)) {
            PyErr_Clear();
            throw py::value_error("x: o caminho tem caracteres que o sistema de arquivos n\u00e3o representa");
        }
        if (PyErr_ExceptionMatches(PyExc_ValueError)) {
            PyErr_Clear();
            throw py::value_error("x: o caminho tem um caractere nulo");
        }
        throw py::error_already_set();
    }
    const auto dono = py::reinterpret_steal<py::object>(caminhoFs);
    const char* dados = PyBytes_AS_STRING(caminhoFs);
    return std::string(dados, static_cast<std::size_t>(PyBytes_GET_SIZE(caminhoFs)));
}

// A missing file, a folder or a file that cannot be opened is an OSError,
// as open() would raise, with a Portuguese text.
void VerificaArquivo(const std::string& caminho, py::handle original)
{
    struct stat info {};
    if (::stat(caminho.c_str(), &info) != 0) {
        const int numero = errno;
        if (numero == ENOENT || numero == ENOTDIR) {
            ErroDeArquivo(PyExc_FileNotFoundError, numero, "arquivo n\u00e3o encontrado", original);
        }
        ErroDeArquivo(PyExc_OSError, numero, "o arquivo n\u00e3o p\u00f4de ser aberto", original);
    }
    if (S_ISDIR(info.st_mode)) {
        ErroDeArquivo(PyExc_IsADirectoryError, EISDIR, "\u00e9 uma pasta, n\u00e3o um arquivo de imagem", original);
    }
    if (::access(caminho.c_str(), R_OK) != 0) {
        ErroDeArquivo(PyExc_PermissionError, errno, "sem permiss\u00e3o para ler o arquivo", original);
    }
}

// Grey pixels handed over by the caller: a view when rows are whole and
// go forward in memory, otherwise a copy made while the lock is held.
struct Pixels {
    cmc7::ImageView view;
    cmc7::GrayImage copia;
};

void VerificaDimensoes(Py_ssize_t altura, Py_ssize_t largura)
{
    if (altura <= 0 || largura <= 0) {
        throw py::value_error("imagem vazia (" + std::to_string(altura) + " \u00d7 " + std::to_string(largura)
                              + "): esperada uma imagem com pixels");
    }
    const auto total = static_cast<std::uint64_t>(altura) * static_cast<std::uint64_t>(largura);
    if (total > cmc7::MaxPixelsPorImagem || altura > INT32_MAX || largura > INT32_MAX) {
        throw py::value_error("imagem grande demais: " + std::to_string(largura) + " \u00d7 " + std::to_string(altura)
                              + " pixels, o limite \u00e9 " + std::to_string(cmc7::MaxPixelsPorImagem));
    }
}

Pixels PixelsDe(const std::uint8_t* dados, Py_ssize_t altura, Py_ssize_t largura, Py_ssize_t passoLinha,
                Py_ssize_t passoColuna, bool copiar = false)
{
    VerificaDimensoes(altura, largura);
    Pixels p;
    const int w = static_cast<int>(largura);
    const int h = static_cast<int>(altura);
    if (!copiar && passoColuna == 1 && passoLinha >= largura) {
        p.view = cmc7::ImageView(dados, w, h, passoLinha);
        return p;
    }
    p.copia = cmc7::GrayImage(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* linha = dados + static_cast<std::ptrdiff_t>(y) * passoLinha;
        std::uint8_t* destino = p.copia.row(y);
        for (int x = 0; x < w; ++x) {
            destino[x] = linha[static_cast<std::ptrdiff_t>(x) * passoColuna];
        }
    }
    p.view = p.copia.view();
    return p;
}

[[noreturn]] void DimensoesErradas(std::size_t dimensoes)
{
    std::string mensagem = "x: esperada uma imagem em tons de cinza de 2 dimens\u00f5es (altura \u00d7 largura); recebido um array de "
        + std::to_string(dimensoes) + (dimensoes == 1 ? " dimens\u00e3o" : " dimens\u00f5es");
    if (dimensoes == 3) {
        mensagem += " (uma imagem colorida?): converta-a para tons de cinza antes";
    }
    throw py::value_error(mensagem);
}

[[noreturn]] void TipoErrado(const std::string& tipo)
{
    throw py::type_error("x: esperados pixels uint8 (0 preto, 255 branco); recebido o tipo '" + tipo
                         + "': converta a imagem para tons de cinza de 8 bits antes");
}

bool FormatoUint8(const char* formato)
{
    if (formato == nullptr) {
        return true; // plain bytes
    }
    if (*formato == '@' || *formato == '=' || *formato == '<' || *formato == '>' || *formato == '!') {
        ++formato;
    }
    return std::strcmp(formato, "B") == 0;
}

// A held buffer: the bytes of a file (one dimension of bytes) or grey
// pixels (two dimensions of uint8).
class BufferRecebido {
public:
    explicit BufferRecebido(py::handle objeto)
    {
        if (PyObject_GetBuffer(objeto.ptr(), &view_, PyBUF_RECORDS_RO) != 0) {
            throw py::error_already_set();
        }
    }
    ~BufferRecebido() { PyBuffer_Release(&view_); }
    BufferRecebido(const BufferRecebido&) = delete;
    BufferRecebido& operator=(const BufferRecebido&) = delete;

    const Py_buffer& view() const noexcept { return view_; }

private:
    Py_buffer view_{};
};

// ---- Reading --------------------------------------------------------------------

// What the pages gave.  A valid band stands even when another page is
// broken; short of one, a page or a file that could not be decoded is the
// answer, since the band may be just where the picture could not be read.
std::optional<LeituraImagem> Conclui(EscolhaDePagina& escolha, std::string& erro)
{
    auto r = escolha.Resultado();
    if (r && r->banda.Lida()) {
        erro.clear();
        return r;
    }
    if (erro.empty()) {
        erro = escolha.ErroDePagina();
    }
    if (!erro.empty()) {
        return std::nullopt;
    }
    if (!r) {
        erro = "o arquivo n\u00e3o tem nenhuma p\u00e1gina";
    }
    return r;
}

std::optional<LeituraImagem> LeBytes(std::span<const std::uint8_t> bytes, std::string& erro)
{
    EscolhaDePagina escolha;
    erro = cmc7::LeBytesImagem(bytes, [&](cmc7::PaginaImagem&& p) { escolha.Le(std::move(p)); });
    return Conclui(escolha, erro);
}

std::optional<LeituraImagem> LeArquivo(const std::string& caminho, std::string& erro)
{
    EscolhaDePagina escolha;
    erro = cmc7::LeArquivoImagem(caminho, [&](cmc7::PaginaImagem&& p) { escolha.Le(std::move(p)); });
    return Conclui(escolha, erro);
}

LeituraImagem Resultado(std::optional<LeituraImagem> r, const std::string& erro)
{
    if (!r) {
        throw py::value_error("n\u00e3o foi poss\u00edvel ler a imagem: " + erro);
    }
    return std::move(*r);
}

LeituraImagem LeImagemDeBuffer(py::handle x)
{
    const BufferRecebido buffer(x);
    const Py_buffer& v = buffer.view();
    const auto dimensoes = static_cast<std::size_t>(v.ndim);
    if (dimensoes == 1 && v.itemsize == 1) {
        // The bytes of a file.  A strided one is copied first.
        std::vector<std::uint8_t> copia;
        std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(v.buf), static_cast<std::size_t>(v.len));
        if (v.strides != nullptr && v.strides[0] != 1) {
            copia.resize(static_cast<std::size_t>(v.len));
            if (PyBuffer_ToContiguous(copia.data(), &v, v.len, 'C') != 0) {
                throw py::error_already_set();
            }
            bytes = copia;
        }
        std::string erro;
        std::optional<LeituraImagem> r;
        {
            py::gil_scoped_release semGil;
            r = LeBytes(bytes, erro);
        }
        return Resultado(std::move(r), erro);
    }
    if (dimensoes != 2) {
        if (dimensoes == 1) {
            TipoErrado(v.format != nullptr ? v.format : "?");
        }
        DimensoesErradas(dimensoes);
    }
    if (v.itemsize != 1 || !FormatoUint8(v.format)) {
        TipoErrado(v.format != nullptr ? v.format : "?");
    }
    const Pixels pixels = PixelsDe(static_cast<const std::uint8_t*>(v.buf), v.shape[0], v.shape[1],
                                   v.strides != nullptr ? v.strides[0] : v.shape[1],
                                   v.strides != nullptr ? v.strides[1] : 1);
    py::gil_scoped_release semGil;
    return LeituraImagem{cmc7::LeBandaImagem(pixels.view), 1, 1};
}

// Objects that describe their pixels with __array_interface__ (PIL images
// among them) without the buffer protocol.
LeituraImagem LeImagemDeInterface(py::handle x, const py::dict& interface)
{
    const py::object modo = py::getattr(x, "mode", py::none());
    if (PyUnicode_Check(modo.ptr()) && modo.cast<std::string>() != "L") {
        throw py::value_error("x: imagem no modo '" + modo.cast<std::string>()
                              + "'; esperada uma imagem em tons de cinza: use imagem.convert(\"L\")");
    }
    if (!interface.contains("shape") || !interface.contains("typestr") || !interface.contains("data")) {
        throw py::type_error("x: __array_interface__ sem shape, typestr ou data");
    }
    const auto forma = interface["shape"].cast<std::vector<Py_ssize_t>>();
    const auto tipo = interface["typestr"].cast<std::string>();
    if (forma.size() != 2) {
        DimensoesErradas(forma.size());
    }
    if (tipo.size() != 3 || tipo.substr(1) != "u1" || std::strchr("|<>=", tipo[0]) == nullptr) {
        TipoErrado(tipo);
    }
    const Py_ssize_t altura = forma[0];
    const Py_ssize_t largura = forma[1];
    Py_ssize_t passoLinha = largura;
    Py_ssize_t passoColuna = 1;
    if (interface.contains("strides") && !interface["strides"].is_none()) {
        const auto passos = interface["strides"].cast<std::vector<Py_ssize_t>>();
        if (passos.size() != 2) {
            throw py::value_error("x: __array_interface__ com strides de " + std::to_string(passos.size())
                                  + " dimens\u00f5es para uma forma de 2");
        }
        passoLinha = passos[0];
        passoColuna = passos[1];
    }
    VerificaDimensoes(altura, largura);
    const py::object dados = interface["data"];
    if (PyTuple_Check(dados.ptr())) {
        // A raw address: the pixels are copied at once, while the owner is
        // surely alive.
        const auto endereco = dados.cast<py::tuple>()[0].cast<std::uintptr_t>();
        if (endereco == 0) {
            throw py::value_error("x: __array_interface__ com endere\u00e7o nulo");
        }
        const Pixels pixels = PixelsDe(reinterpret_cast<const std::uint8_t*>(endereco), altura, largura, passoLinha,
                                       passoColuna, true);
        py::gil_scoped_release semGil;
        return LeituraImagem{cmc7::LeBandaImagem(pixels.view), 1, 1};
    }
    const BufferRecebido buffer(dados);
    const Py_buffer& v = buffer.view();
    // The furthest byte the rows reach must lie inside the buffer.
    const auto ultimo = (altura - 1) * passoLinha + (largura - 1) * passoColuna;
    if (passoLinha < 0 || passoColuna < 0 || ultimo >= v.len) {
        throw py::value_error("x: __array_interface__ descreve mais pixels do que os dados t\u00eam");
    }
    const Pixels pixels = PixelsDe(static_cast<const std::uint8_t*>(v.buf), altura, largura, passoLinha, passoColuna);
    py::gil_scoped_release semGil;
    return LeituraImagem{cmc7::LeBandaImagem(pixels.view), 1, 1};
}

LeituraImagem LeImagem(py::handle x)
{
    PyObject* o = x.ptr();
    if (PyObject_CheckBuffer(o)) {
        return LeImagemDeBuffer(x);
    }
    if (PyUnicode_Check(o) || PyObject_HasAttrString(o, "__fspath__")) {
        const std::string caminho = BytesDoCaminho(x);
        VerificaArquivo(caminho, x);
        std::string erro;
        std::optional<LeituraImagem> r;
        {
            py::gil_scoped_release semGil;
            r = LeArquivo(caminho, erro);
        }
        return Resultado(std::move(r), erro);
    }
    if (PyObject_HasAttrString(o, "__array_interface__")) {
        const py::object interface = py::getattr(x, "__array_interface__");
        if (!PyDict_Check(interface.ptr())) {
            throw py::type_error("x: __array_interface__ deveria ser um dict");
        }
        return LeImagemDeInterface(x, interface.cast<py::dict>());
    }
    throw py::type_error("x: esperado o caminho de um arquivo (str ou os.PathLike), os bytes de um arquivo PNG, "
                         "JPEG ou TIFF, ou um array 2-D de uint8; recebido " + NomeDoTipo(x));
}

// ---- Drawing ---------------------------------------------------------------------

double Dpi(py::handle dpi)
{
    if (PyBool_Check(dpi.ptr()) || !(PyLong_Check(dpi.ptr()) || PyFloat_Check(dpi.ptr()))) {
        throw py::type_error("dpi: esperado int ou float, recebido " + NomeDoTipo(dpi));
    }
    const double valor = PyFloat_AsDouble(dpi.ptr());
    if (valor == -1.0 && PyErr_Occurred() != nullptr) {
        PyErr_Clear();
        throw py::value_error("dpi: n\u00famero grande demais");
    }
    return valor;
}

py::object Desenha(const Texto& texto, py::handle formato, py::handle dpi)
{
    const std::string banda = Bytes(texto, "texto");
    if (!PyUnicode_Check(formato.ptr())) {
        throw py::type_error("formato: esperado str (\"svg\" ou \"png\"), recebido " + NomeDoTipo(formato));
    }
    const std::string qual = formato.cast<std::string>();
    if (qual != "svg" && qual != "png") {
        throw py::value_error("formato: esperado \"svg\" ou \"png\", recebido " + py::repr(formato).cast<std::string>());
    }
    const double pontos = Dpi(dpi);
    cmc7::ErroDesenho erro;
    if (qual == "svg") {
        std::optional<std::string> svg;
        {
            py::gil_scoped_release semGil;
            svg = cmc7::DesenhaSvg(banda, &erro);
        }
        if (!svg) {
            throw py::value_error(erro.Mensagem);
        }
        return py::str(*svg);
    }
    std::vector<std::uint8_t> png;
    std::string erroPng;
    bool desenhou = false;
    bool codificou = false;
    {
        py::gil_scoped_release semGil;
        if (std::isfinite(pontos)) {
            const std::optional<cmc7::GrayImage> imagem = cmc7::DesenhaImagem(banda, pontos, &erro);
            desenhou = imagem.has_value();
            codificou = desenhou && cmc7::CodificaPng(imagem->view(), pontos, png, erroPng);
        } else {
            erro.Mensagem = "dpi: esperado um n\u00famero finito";
        }
    }
    if (!desenhou) {
        throw py::value_error(erro.Mensagem);
    }
    if (!codificou) {
        throw std::runtime_error("a imagem PNG n\u00e3o p\u00f4de ser gerada: " + erroPng);
    }
    return py::bytes(reinterpret_cast<const char*>(png.data()), png.size());
}

// ---- Reprs -------------------------------------------------------------------------

py::tuple Cantos(const LeituraImagem& r)
{
    py::tuple cantos(4);
    for (std::size_t i = 0; i < 4; ++i) {
        cantos[i] = py::make_tuple(r.banda.Cantos[i].x, r.banda.Cantos[i].y);
    }
    return cantos;
}

std::string ReprLeituraImagem(const LeituraImagem& r)
{
    std::string s = "LeituraImagem(encontrada=" + std::string(r.banda.Encontrada ? "True" : "False")
        + ", lida=" + (r.banda.Lida() ? "True" : "False");
    if (r.banda.Encontrada) {
        s += ", texto=" + py::repr(py::str(r.banda.Texto)).cast<std::string>();
    }
    const std::string motivo = cmc7::MotivoLeitura(r.banda);
    if (!motivo.empty()) {
        s += ", motivo=" + py::repr(py::str(motivo)).cast<std::string>();
    }
    if (r.paginas > 1) {
        s += ", pagina=" + std::to_string(r.pagina);
    }
    return s + ")";
}

} // namespace

void RegistraImagens(py::module_& m)
{
    py::class_<LeituraImagem>(
        m, "LeituraImagem",
        "A banda lida de uma imagem: onde est\u00e1, o texto, a confian\u00e7a em cada caractere e a\n"
        "leitura do motor. Imut\u00e1vel.")
        .def_property_readonly(
            "encontrada", [](const LeituraImagem& r) { return r.banda.Encontrada; },
            "Se h\u00e1 uma banda na imagem (caracteres CMC-7 em fila).")
        .def_property_readonly(
            "lida", [](const LeituraImagem& r) { return r.banda.Lida(); },
            "Encontrada, todos os caracteres com confian\u00e7a e os tr\u00eas verificadores certos.")
        .def_property_readonly(
            "texto", [](const LeituraImagem& r) { return py::str(r.banda.Texto); },
            "A banda como impressa (\"<8 d\u00edgitos<10 d\u00edgitos>12 d\u00edgitos:\"), com \"?\" em cada\n"
            "caractere lido sem confian\u00e7a; \"\" quando n\u00e3o foi encontrada.")
        .def_property_readonly(
            "confiancas",
            [](const LeituraImagem& r) {
                py::tuple t(r.banda.Confiancas.size());
                for (std::size_t i = 0; i < r.banda.Confiancas.size(); ++i) {
                    t[i] = py::float_(static_cast<double>(r.banda.Confiancas[i]));
                }
                return t;
            },
            "Uma confian\u00e7a de 0 a 1 para cada caractere de texto.")
        .def_property_readonly(
            "incertas",
            [](const LeituraImagem& r) {
                py::tuple t(r.banda.Incertas.size());
                for (std::size_t i = 0; i < r.banda.Incertas.size(); ++i) {
                    t[i] = py::int_(r.banda.Incertas[i]);
                }
                return t;
            },
            "As posi\u00e7\u00f5es em texto, contadas de 1, dos caracteres lidos sem confian\u00e7a.")
        .def_property_readonly(
            "cantos", &Cantos,
            "Os cantos da banda na imagem, em pixels (x, y), na ordem de leitura: superior\n"
            "esquerdo, superior direito, inferior direito e inferior esquerdo da banda como\n"
            "ela se l\u00ea (numa imagem de cabe\u00e7a para baixo, o superior esquerdo fica embaixo \u00e0\n"
            "direita).")
        .def_property_readonly(
            "leitura", [](const LeituraImagem& r) { return r.banda.Leitura; },
            "A leitura do motor sobre texto: os 30 d\u00edgitos, as partes e os verificadores,\n"
            "como cmc7.le(texto) daria.")
        .def_property_readonly(
            "motivo", [](const LeituraImagem& r) { return py::str(cmc7::MotivoLeitura(r.banda)); },
            "Por que a banda n\u00e3o foi lida, em portugu\u00eas: n\u00e3o encontrada, os caracteres\n"
            "incertos ou o verificador errado; \"\" quando lida.")
        .def_property_readonly(
            "pagina", [](const LeituraImagem& r) { return r.pagina; },
            "De que p\u00e1gina da imagem veio a leitura, contada de 1 (um TIFF pode ter v\u00e1rias).")
        .def_property_readonly(
            "paginas", [](const LeituraImagem& r) { return r.paginas; },
            "Quantas p\u00e1ginas a imagem tem (1 para PNG, JPEG e arrays).")
        .def("__repr__", &ReprLeituraImagem);

    m.def(
        "le_imagem", [](py::handle x) { return LeImagem(x); }, py::arg("x"),
        "L\u00ea a banda CMC-7 numa imagem: a digitaliza\u00e7\u00e3o ou a foto de um cheque, em qualquer\n"
        "posi\u00e7\u00e3o e escala, inclinada ou de cabe\u00e7a para baixo.\n"
        "\n"
        "x pode ser:\n"
        "- o caminho de um arquivo PNG, JPEG ou TIFF (str ou os.PathLike);\n"
        "- os bytes de um desses arquivos (bytes, bytearray, memoryview);\n"
        "- os pixels em tons de cinza: qualquer objeto com o protocolo de buffer em 2\n"
        "  dimens\u00f5es (altura \u00d7 largura) de uint8, 0 preto e 255 branco, cont\u00edguo ou\n"
        "  n\u00e3o (um numpy.ndarray), ou com __array_interface__ (uma imagem PIL no modo\n"
        "  \"L\"). Sem depender de numpy nem de PIL.\n"
        "\n"
        "Num TIFF de v\u00e1rias p\u00e1ginas vale a primeira p\u00e1gina cuja banda foi lida e \u00e9\n"
        "v\u00e1lida; sem nenhuma, a primeira em que uma banda foi encontrada; sem nenhuma, a\n"
        "primeira p\u00e1gina. O atributo pagina diz qual foi. Sem banda v\u00e1lida, uma p\u00e1gina que\n"
        "n\u00e3o se decodifica d\u00e1 ValueError: a banda pode estar nela.\n"
        "\n"
        "Uma imagem sem banda n\u00e3o \u00e9 erro: o resultado vem com encontrada=False.\n"
        "FileNotFoundError, IsADirectoryError ou PermissionError para um caminho que n\u00e3o\n"
        "se abre; ValueError para o que n\u00e3o \u00e9 imagem, uma imagem truncada, de 0 \u00d7 0 ou\n"
        "com mais de 100 milh\u00f5es de pixels, ou um array de 3 dimens\u00f5es; TypeError para\n"
        "pixels que n\u00e3o s\u00e3o uint8. Decodifica e l\u00ea sem o GIL.");

    m.def("desenha", &Desenha, py::arg("texto"), py::arg("formato") = "svg", py::arg("dpi") = 300,
          "Desenha a banda com os tra\u00e7os do CMC-7, fundo branco e margem em volta.\n"
          "\n"
          "formato=\"svg\" devolve o SVG (str), em mil\u00edmetros na geometria nominal;\n"
          "formato=\"png\" devolve os bytes de um PNG em tons de cinza com dpi pontos por\n"
          "polegada (de 72 a 2400; s\u00f3 o PNG usa dpi).\n"
          "\n"
          "texto \u00e9 a banda como impressa, por exemplo \"<23728624<0480001735>946600982642:\";\n"
          "s\u00f3 os d\u00edgitos e \"<\", \">\" e \":\" t\u00eam desenho. ValueError, dizendo o caractere e a\n"
          "posi\u00e7\u00e3o, para qualquer outro, para um texto vazio ou longo demais e para um dpi\n"
          "fora do intervalo. Desenha sem o GIL.");
}

} // namespace cmc7py

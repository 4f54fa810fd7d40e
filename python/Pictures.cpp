// The band on paper in Python: le_imagem reads the band from a picture (a
// file's path, its bytes, grey or colour pixels, a PIL image) and desenha
// draws a band as SVG or PNG.  Decoding, turning colour to grey, reading and
// drawing run without the interpreter lock; only what crosses to Python
// holds it.
#include "Pictures.h"

#include "BandDrawing.h"
#include "BandReader.h"
#include "ImageFiles.h"
#include "PageChoice.h"
#include "Pixels.h"
#include "Text.h"

#include <pybind11/stl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace cmc7py {

namespace {

// ---- The result ---------------------------------------------------------------

struct LeituraImagem {
    cmc7::BandaLida banda;
    // Pages count from 1. A picture with no pages of its own, such as an array, stays page 1 of 1.
    int pagina = 1;
    int paginas = 1;
};

// ---- What le_imagem is given ------------------------------------------------------

[[noreturn]] void ErroDeArquivo(PyObject* tipo, int numero, const std::string& mensagem, py::handle caminho)
{
    // Calling the exception class with number, text and path fills errno, strerror and filename,
    // as Python code expects of an OSError. Called with the base OSError, Python picks the
    // subclass that fits the number, so EACCES from stat arrives as a PermissionError.
    const py::object erro = py::reinterpret_borrow<py::object>(tipo)(numero, mensagem, caminho);
    PyErr_SetObject(tipo, erro.ptr());
    throw py::error_already_set();
}

// The bytes of a path as the file system takes them (str through the file
// system encoding, os.PathLike through os.fspath).
std::string BytesDoCaminho(py::handle caminho)
{
    PyObject* caminhoFs = nullptr;
    // On success the converter hands over a new reference to a bytes object; on failure it returns
    // 0 and leaves a Python exception pending. Each branch below must either clear that exception
    // and throw its own, or pass it on.
    if (PyUnicode_FSConverter(caminho.ptr(), &caminhoFs) == 0) {
        // Python's own texts are in English.
        if (PyErr_ExceptionMatches(PyExc_UnicodeError)) {
            // UnicodeError is a subclass of ValueError, so it has to be tested before it; the
            // other way round, an unencodable character would be reported as a null one.
            PyErr_Clear();
            throw py::value_error("x: o caminho tem caracteres que o sistema de arquivos n\u00e3o representa");
        }
        if (PyErr_ExceptionMatches(PyExc_ValueError)) {
            PyErr_Clear();
            throw py::value_error("x: o caminho tem um caractere nulo");
        }
        // Anything else, such as a TypeError from a wrong __fspath__, goes on unchanged.
        throw py::error_already_set();
    }
    // Takes over the reference the converter gave, so the bytes object is released when the
    // function returns or throws.
    const auto dono = py::reinterpret_steal<py::object>(caminhoFs);
    const char* dados = PyBytes_AS_STRING(caminhoFs);
    // A copy with its own memory, because the caller uses the path after the lock is released and
    // after this bytes object is gone.
    return std::string(dados, static_cast<std::size_t>(PyBytes_GET_SIZE(caminhoFs)));
}

// A missing file, a folder or a file that cannot be opened is an OSError,
// as open() would raise, with a Portuguese text.
void VerificaArquivo(const std::string& caminho, py::handle original)
{
    struct stat info {};
    if (::stat(caminho.c_str(), &info) != 0) {
        // Saved at once, since later calls may overwrite errno.
        const int numero = errno;
        // ENOTDIR comes when a part in the middle of the path is a plain file, as in
        // "a.png/b.png"; for the user that too is a file not found.
        if (numero == ENOENT || numero == ENOTDIR) {
            ErroDeArquivo(PyExc_FileNotFoundError, numero, "arquivo n\u00e3o encontrado", original);
        }
        ErroDeArquivo(PyExc_OSError, numero, "o arquivo n\u00e3o p\u00f4de ser aberto", original);
    }
    // stat succeeds on a folder, so it needs a test of its own. stat also follows symbolic links,
    // so a link to a folder is caught here as well.
    if (S_ISDIR(info.st_mode)) {
        ErroDeArquivo(PyExc_IsADirectoryError, EISDIR, "\u00e9 uma pasta, n\u00e3o um arquivo de imagem", original);
    }
    // stat needs no read permission on the file itself, so an unreadable file gets this far and is
    // told apart only here.
    if (::access(caminho.c_str(), R_OK) != 0) {
        ErroDeArquivo(PyExc_PermissionError, errno, "sem permiss\u00e3o para ler o arquivo", original);
    }
}

// Refuses sizes the rest of the code cannot hold. AmostrasDe narrows both sides to int right after
// this call and relies on it having passed.
void VerificaDimensoes(Py_ssize_t altura, Py_ssize_t largura)
{
    // Negative sides must go before the casts to unsigned below, which would turn them into huge
    // numbers.
    if (altura <= 0 || largura <= 0) {
        throw py::value_error("imagem vazia (" + std::to_string(altura) + " \u00d7 " + std::to_string(largura)
                              + "): esperada uma imagem com pixels");
    }
    const auto total = static_cast<std::uint64_t>(altura) * static_cast<std::uint64_t>(largura);
    // Each side is tested as well as the product, because the product can wrap around: 2^32 × 2^32
    // is 2^64, which is 0 in 64 bits and would pass the first test alone.
    if (total > cmc7::MaxPixelsPorImagem || altura > INT32_MAX || largura > INT32_MAX) {
        throw py::value_error("imagem grande demais: " + std::to_string(largura) + " \u00d7 " + std::to_string(altura)
                              + " pixels, o limite \u00e9 " + std::to_string(cmc7::MaxPixelsPorImagem));
    }
}

// Builds the message from the shape received. The channel count is added only for three
// dimensions, where forma[2] exists: a 100 × 200 × 2 array is reported as "3 dimensões com 2
// canais".
[[noreturn]] void FormaErrada(std::span<const Py_ssize_t> forma)
{
    std::string mensagem = "x: esperada uma imagem de altura \u00d7 largura (tons de cinza) ou altura \u00d7 largura "
                           "\u00d7 canais com 1, 3 ou 4 canais (cinza, RGB ou BGR, RGBA ou BGRA); recebido um array de "
        + std::to_string(forma.size()) + (forma.size() == 1 ? " dimens\u00e3o" : " dimens\u00f5es");
    if (forma.size() == 3) {
        mensagem += " com " + std::to_string(forma[2]) + (forma[2] == 1 ? " canal" : " canais");
    }
    throw py::value_error(mensagem);
}

// The type is quoted as the object itself spells it: a buffer's format such as "f", or a typestr
// such as "<f4".
[[noreturn]] void TipoErrado(const std::string& tipo)
{
    throw py::type_error("x: esperados pixels uint8 (0 preto, 255 branco); recebido o tipo '" + tipo
                         + "': converta a imagem para 8 bits por canal antes");
}

// Checks the shape (2-D, or 3-D with 1, 3 or 4 channels) and the size, and
// describes where the samples lie.  `passos` may be empty: C order.
Amostras AmostrasDe(const std::uint8_t* origem, std::span<const Py_ssize_t> forma, std::span<const Py_ssize_t> passos)
{
    // The size is tested first, so forma[2] is read only when there is a third dimension.
    const bool canaisAceitos = forma.size() == 3 && (forma[2] == 1 || forma[2] == 3 || forma[2] == 4);
    if (forma.size() != 2 && !canaisAceitos) {
        FormaErrada(forma);
    }
    // Must come before the casts to int below, which would otherwise cut off large sides.
    VerificaDimensoes(forma[0], forma[1]);
    Amostras a;
    a.origem = origem;
    a.altura = static_cast<int>(forma[0]);
    a.largura = static_cast<int>(forma[1]);
    a.canais = forma.size() == 3 ? static_cast<int>(forma[2]) : 1;
    // Samples packed with no gaps: for 100 × 200 RGB the steps are 1 byte to the next channel, 3
    // to the next column and 600 to the next row.
    if (passos.empty()) {
        a.passoCanal = 1;
        a.passoColuna = a.canais;
        a.passoLinha = static_cast<std::ptrdiff_t>(a.largura) * a.canais;
    } else {
        // Steps are in bytes and may be negative: a[:, :, ::-1] has a channel step of -1, with the
        // origin on the last channel of the first pixel. The caller must give one step for each
        // dimension.
        a.passoLinha = passos[0];
        a.passoColuna = passos[1];
        a.passoCanal = forma.size() == 3 ? passos[2] : 1;
    }
    return a;
}

// The lowest and highest byte the samples reach, from the pixel (0, 0);
// nothing when steps so large that they overflow say so.
std::optional<std::pair<std::ptrdiff_t, std::ptrdiff_t>> Alcance(const Amostras& a)
{
    // Both ends start at 0, the pixel (0, 0) itself. Each dimension then pushes one of them
    // outwards: negative steps lower menor, the others raise maior.
    std::ptrdiff_t menor = 0;
    std::ptrdiff_t maior = 0;
    for (const auto& [n, passo] : {std::pair<std::ptrdiff_t, std::ptrdiff_t>{a.altura, a.passoLinha},
                                   {a.largura, a.passoColuna},
                                   {a.canais, a.passoCanal}}) {
        std::ptrdiff_t trecho = 0;
        std::ptrdiff_t& soma = passo < 0 ? menor : maior;
        // The last of n samples lies n - 1 steps away. For 100 × 200 RGB stored bottom row first,
        // with steps -600, 3 and 1, menor becomes 99 × -600 = -59400 and maior 199 × 3 + 2 = 599.
        // The builtins return true on overflow, and the caller then refuses the picture.
        if (__builtin_mul_overflow(n - 1, passo, &trecho) || __builtin_add_overflow(soma, trecho, &soma)) {
            return std::nullopt;
        }
    }
    return std::pair{menor, maior};
}

bool FormatoUint8(const char* formato)
{
    // In the buffer protocol a null format stands for unsigned bytes.
    if (formato == nullptr) {
        return true; // plain bytes
    }
    // A byte order mark changes nothing for items of one byte, so "<B" counts the same as "B".
    if (*formato == '@' || *formato == '=' || *formato == '<' || *formato == '>' || *formato == '!') {
        ++formato;
    }
    // The whole text must match: signed bytes ("b"), booleans ("?") and records of several fields
    // are refused even when their items are one byte long.
    return std::strcmp(formato, "B") == 0;
}

// A held buffer: the bytes of a file (one dimension of bytes) or pixels
// (two or three dimensions of uint8).
class BufferRecebido {
public:
    // Asks for shape, steps and format and accepts read-only memory, so bytes objects work too. If
    // the request fails the constructor throws, the destructor does not run, and a view never
    // obtained is not released.
    explicit BufferRecebido(py::handle objeto)
    {
        if (PyObject_GetBuffer(objeto.ptr(), &view_, PyBUF_RECORDS_RO) != 0) {
            throw py::error_already_set();
        }
    }
    // Releasing touches the Python object, so the lock must be held here. The functions that use
    // this class keep the object outside the scope in which the lock is let go.
    ~BufferRecebido() { PyBuffer_Release(&view_); }
    // A copy would release the same view twice.
    BufferRecebido(const BufferRecebido&) = delete;
    BufferRecebido& operator=(const BufferRecebido&) = delete;

    const Py_buffer& view() const noexcept { return view_; }

private:
    Py_buffer view_{};
};

// ---- Reading --------------------------------------------------------------------

cmc7::BandaNaPagina Veredicto(const cmc7::BandaLida& banda)
{
    // The strongest verdict is tested first: a band that was read must not be ranked as merely
    // found.
    return banda.Lida()         ? cmc7::BandaNaPagina::Valida
        : banda.Encontrada ? cmc7::BandaNaPagina::Encontrada
                           : cmc7::BandaNaPagina::Ausente;
}

// Reads each page the decoder gives and keeps the reading of the page that
// stands for the picture (see PageChoice.h), or the error that leaves none.
template <class Decodifica>
std::optional<LeituraImagem> LePaginas(const Decodifica& decodifica, std::string& erro)
{
    cmc7::EscolhaDePagina escolha;
    std::optional<LeituraImagem> guardada;
    // The decoder calls this function for each page it delivers and returns an error text at the
    // end, so an error can come after pages that were already considered.
    erro = decodifica([&](cmc7::PaginaImagem&& pagina) {
        std::optional<cmc7::BandaLida> lida;
        // The reading is handed over as a function, which leaves it to Considera to run it. A true
        // answer requires that it did run, because lida is moved out just below.
        const bool guarda = escolha.Considera(pagina, [&] {
            lida = cmc7::LeBandaImagem(pagina.Imagem.view());
            return Veredicto(*lida);
        });
        if (guarda) {
            // A page kept later replaces the earlier one. The page count is not known yet, so 0
            // holds its place until decoding has ended.
            guardada = LeituraImagem{std::move(*lida), pagina.Pagina, 0};
        }
    });
    // The decoder's error goes into the choice instead of being reported at once, because it
    // matters only if no kept page can stand for the picture.
    const cmc7::PaginaEscolhida r = escolha.Conclui(erro);
    if (!r.TemPagina()) {
        erro = r.Erro;
        return std::nullopt;
    }
    // A page is being returned, so an error left by another page must not reach the caller with
    // it.
    erro.clear();
    // Relies on TemPagina being true only when Considera has had a page kept; otherwise guardada
    // would be empty here.
    guardada->paginas = r.Paginas;
    return guardada;
}

// Runs without the interpreter lock, so neither this function nor what it calls may touch Python
// objects. The caller keeps the bytes alive until it returns.
std::optional<LeituraImagem> LeBytes(std::span<const std::uint8_t> bytes, std::string& erro)
{
    return LePaginas([&](const auto& cadaPagina) { return cmc7::LeBytesImagem(bytes, cadaPagina); }, erro);
}

// The same for a file on disk, also run without the lock; the path is a C++ string for that
// reason.
std::optional<LeituraImagem> LeArquivo(const std::string& caminho, std::string& erro)
{
    return LePaginas([&](const auto& cadaPagina) { return cmc7::LeArquivoImagem(caminho, cadaPagina); }, erro);
}

// Turns the error text from the unlocked part into a ValueError once the lock is back. A picture
// in which no band was found is not an error and passes through as a normal result.
LeituraImagem Resultado(std::optional<LeituraImagem> r, const std::string& erro)
{
    if (!r) {
        throw py::value_error("n\u00e3o foi poss\u00edvel ler a imagem: " + erro);
    }
    return std::move(*r);
}

// Grey or colour samples whose memory stays put while the lock is let go
// (a held buffer): converted and read without it.
LeituraImagem LeAmostras(const Amostras& amostras)
{
    // cinza is declared after this object and is therefore destroyed before the lock is taken
    // again. An exception from the conversion or the reading also gets the lock back on its way
    // out.
    py::gil_scoped_release semGil;
    const Cinza cinza = ParaCinza(amostras);
    return LeituraImagem{cmc7::LeBandaImagem(cinza.view), 1, 1};
}

// The number of dimensions decides the meaning: one dimension of single bytes is an encoded file,
// two or three are pixels. A one-dimensional uint8 array is thus decoded as a file, not taken as a
// row of grey.
LeituraImagem LeImagemDeBuffer(py::handle x)
{
    const BufferRecebido buffer(x);
    const Py_buffer& v = buffer.view();
    const auto dimensoes = static_cast<std::size_t>(v.ndim);
    if (dimensoes == 1 && v.itemsize == 1) {
        // The bytes of a file.  A strided one is copied first.
        std::vector<std::uint8_t> copia;
        std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(v.buf), static_cast<std::size_t>(v.len));
        // A slice such as memoryview(b)[::2] has a step of 2, so its v.len bytes do not lie side
        // by side and a plain span would cover the wrong ones.
        if (v.strides != nullptr && v.strides[0] != 1) {
            copia.resize(static_cast<std::size_t>(v.len));
            if (PyBuffer_ToContiguous(copia.data(), &v, v.len, 'C') != 0) {
                throw py::error_already_set();
            }
            // copia is declared outside this block so that the span stays valid until the reading
            // is over.
            bytes = copia;
        }
        std::string erro;
        std::optional<LeituraImagem> r;
        {
            // The view held by buffer keeps the memory in place meanwhile. The inner block ends
            // before Resultado, so the lock is back by then.
            py::gil_scoped_release semGil;
            r = LeBytes(bytes, erro);
        }
        return Resultado(std::move(r), erro);
    }
    // One dimension of wider items, such as an array of float64, is neither a file nor pixels.
    if (dimensoes == 1) {
        TipoErrado(v.format != nullptr ? v.format : "?");
    }
    // An object with no dimensions gives an empty shape, which AmostrasDe refuses with the shape
    // message.
    const std::span<const Py_ssize_t> forma(v.shape, dimensoes);
    const std::span<const Py_ssize_t> passos(v.strides, v.strides != nullptr ? dimensoes : 0);
    // Only describes the layout and reads no sample, so it can run before the type is checked. A
    // wrong shape is therefore reported ahead of a wrong type.
    const Amostras amostras = AmostrasDe(static_cast<const std::uint8_t*>(v.buf), forma, passos);
    if (v.itemsize != 1 || !FormatoUint8(v.format)) {
        TipoErrado(v.format != nullptr ? v.format : "?");
    }
    return LeAmostras(amostras);
}

// A picture object that has a mode (a PIL image): grey, RGB and RGBA are
// read as they are; any other mode is converted by the image itself first,
// to RGBA when it has transparency (over white, as files are read), to grey
// otherwise.
py::object ImagemLegivel(py::handle x)
{
    // An object without a mode gives None here, fails the test for str and is returned unchanged,
    // to be read through its __array_interface__.
    const py::object modo = py::getattr(x, "mode", py::none());
    if (!PyUnicode_Check(modo.ptr()) || !py::hasattr(x, "convert")) {
        return py::reinterpret_borrow<py::object>(x);
    }
    const std::string nome = modo.cast<std::string>();
    if (nome == "L" || nome == "RGB" || nome == "RGBA") {
        return py::reinterpret_borrow<py::object>(x);
    }
    // 16-bit grey spans 0 to 65535, which PIL's own conversion would clip
    // at 255 rather than scale: a scan would be white all over.
    if (nome.rfind("I;16", 0) == 0) {
        // 65535 / 257 is exactly 255, so the full 16-bit range lands on 0 to 255; a mid grey of
        // 32896 becomes 128. The picture goes through "I", whose 32-bit integers hold the values
        // whole, and becomes "L" only after scaling.
        const py::object escala = py::module_::import("builtins").attr("eval")("lambda v: v / 257");
        return x.attr("convert")("I").attr("point")(escala).attr("convert")("L");
    }
    // The modes with an alpha band; a palette may have a transparent entry.
    bool transparente = nome == "LA" || nome == "La" || nome == "PA" || nome == "RGBa";
    if (py::hasattr(x, "info")) {
        const py::object info = x.attr("info");
        transparente = transparente || (PyDict_Check(info.ptr()) && info.cast<py::dict>().contains("transparency"));
    }
    std::string porque;
    // An opaque mode is tried as grey first; if the image cannot make that conversion, RGBA is the
    // second attempt.
    for (const char* destino : {transparente ? "RGBA" : "L", "RGBA"}) {
        try {
            return x.attr("convert")(destino);
        } catch (py::error_already_set& e) {
            // KeyboardInterrupt and SystemExit do not derive from Exception, so they go on to the
            // caller instead of being taken for a failed conversion.
            if (!e.matches(PyExc_Exception)) {
                throw;
            }
            // Overwritten at each attempt, so the final message carries the reason of the last
            // one.
            porque = py::str(e.value()).cast<std::string>();
        }
    }
    throw py::value_error("x: a imagem no modo '" + nome + "' n\u00e3o p\u00f4de ser convertida para tons de cinza ("
                          + porque + ")");
}

// Objects that describe their pixels with __array_interface__ (PIL images
// among them) without the buffer protocol.
LeituraImagem LeImagemDeInterface(const py::dict& interface)
{
    if (!interface.contains("shape") || !interface.contains("typestr") || !interface.contains("data")) {
        throw py::type_error("x: __array_interface__ sem shape, typestr ou data");
    }
    const auto forma = interface["shape"].cast<std::vector<Py_ssize_t>>();
    const auto tipo = interface["typestr"].cast<std::string>();
    std::vector<Py_ssize_t> passos;
    if (interface.contains("strides") && !interface["strides"].is_none()) {
        passos = interface["strides"].cast<std::vector<Py_ssize_t>>();
        // AmostrasDe indexes the steps by the dimensions of the shape, so both lists must have the
        // same length.
        if (passos.size() != forma.size()) {
            throw py::value_error("x: __array_interface__ com strides de " + std::to_string(passos.size())
                                  + " dimens\u00f5es para uma forma de " + std::to_string(forma.size()));
        }
    }
    // Checked with no pixels yet: the shape first, then the type.
    const Amostras vazia = AmostrasDe(nullptr, forma, passos);
    // A typestr is a byte order mark, a kind and a size in bytes: "|u1" is uint8, while "|b1" and
    // "<u2" are refused. The length is tested first, so the characters read after it exist.
    if (tipo.size() != 3 || tipo.substr(1) != "u1" || std::strchr("|<>=", tipo[0]) == nullptr) {
        TipoErrado(tipo);
    }
    const py::object dados = interface["data"];
    if (PyTuple_Check(dados.ptr())) {
        // A raw address, which nothing guarantees once the lock is let go:
        // the pixels are converted (copied) at once, with the lock held.
        const auto endereco = dados.cast<py::tuple>()[0].cast<std::uintptr_t>();
        if (endereco == 0) {
            throw py::value_error("x: __array_interface__ com endere\u00e7o nulo");
        }
        Amostras amostras = vazia;
        amostras.origem = reinterpret_cast<const std::uint8_t*>(endereco);
        // From here on the grey pixels must not depend on the address, because the lock goes next.
        const Cinza cinza = ParaCinza(amostras, true);
        // Declared after cinza, so the lock is let go only when the conversion is done.
        py::gil_scoped_release semGil;
        return LeituraImagem{cmc7::LeBandaImagem(cinza.view), 1, 1};
    }
    const Py_ssize_t deslocamento = interface.contains("offset") ? interface["offset"].cast<Py_ssize_t>() : 0;
    const BufferRecebido buffer(dados);
    const Py_buffer& v = buffer.view();
    // Every sample the steps reach must lie inside the buffer.
    const auto alcance = Alcance(vazia);
    // The offset is checked first, which keeps the subtractions below within range and also
    // refuses an empty buffer. Packed 100 × 200 RGB reaches byte 99 × 600 + 199 × 3 + 2 = 59999:
    // 60000 bytes are just enough with offset 0, and with offset 1 the picture is refused.
    if (deslocamento < 0 || deslocamento >= v.len || !alcance || alcance->first < -deslocamento
        || alcance->second >= v.len - deslocamento) {
        throw py::value_error("x: __array_interface__ descreve mais pixels do que os dados t\u00eam");
    }
    Amostras amostras = vazia;
    amostras.origem = static_cast<const std::uint8_t*>(v.buf) + deslocamento;
    // buffer lives until this function returns, so the samples stay held while LeAmostras works
    // without the lock.
    return LeAmostras(amostras);
}

// Picks the way in by what the object offers, and the order matters. Buffers come first, so a
// numpy array is read directly although it also has __array_interface__, and a bytes object is
// taken as the contents of a file, not as a path.
LeituraImagem LeImagem(py::handle x)
{
    PyObject* o = x.ptr();
    if (PyObject_CheckBuffer(o)) {
        return LeImagemDeBuffer(x);
    }
    if (PyUnicode_Check(o) || PyObject_HasAttrString(o, "__fspath__")) {
        const std::string caminho = BytesDoCaminho(x);
        // Done before decoding, so that the usual file problems become OSErrors with errno and
        // path instead of the ValueError of Resultado.
        VerificaArquivo(caminho, x);
        std::string erro;
        std::optional<LeituraImagem> r;
        {
            // Only the copied path is used inside this block, not x.
            py::gil_scoped_release semGil;
            r = LeArquivo(caminho, erro);
        }
        return Resultado(std::move(r), erro);
    }
    // A PIL image that is closed has a mode but no pixels to describe.
    const bool temModo = PyObject_HasAttrString(o, "mode") != 0 && PyObject_HasAttrString(o, "convert") != 0;
    if (temModo || PyObject_HasAttrString(o, "__array_interface__") != 0) {
        // Held until the reading ends: the picture may be a converted one that nothing else refers
        // to, and its interface may give just an address into its memory.
        const py::object imagem = ImagemLegivel(x);
        py::object interface;
        try {
            // A PIL image prepares its pixels when this attribute is read, so a closed or damaged
            // picture fails at this point rather than earlier.
            interface = py::getattr(imagem, "__array_interface__");
        } catch (py::error_already_set& e) {
            if (!e.matches(PyExc_Exception)) {
                throw;
            }
            throw py::value_error("x: a imagem n\u00e3o entrega seus pixels ("
                                  + py::str(e.value()).cast<std::string>() + ")");
        }
        if (!PyDict_Check(interface.ptr())) {
            throw py::type_error("x: __array_interface__ deveria ser um dict");
        }
        return LeImagemDeInterface(interface.cast<py::dict>());
    }
    throw py::type_error("x: esperado o caminho de um arquivo (str ou os.PathLike), os bytes de um arquivo PNG, "
                         "JPEG, TIFF ou WebP, ou um array de uint8 (altura \u00d7 largura, ou altura \u00d7 largura \u00d7 1, 3 "
                         "ou 4 canais); recebido " + NomeDoTipo(x));
}

// ---- Drawing ---------------------------------------------------------------------

double Dpi(py::handle dpi)
{
    // bool is a subclass of int in Python, so without this test True would pass as 1 dpi.
    if (PyBool_Check(dpi.ptr()) || !(PyLong_Check(dpi.ptr()) || PyFloat_Check(dpi.ptr()))) {
        throw py::type_error("dpi: esperado int ou float, recebido " + NomeDoTipo(dpi));
    }
    const double valor = PyFloat_AsDouble(dpi.ptr());
    // -1.0 is both the error mark and a possible value, so a pending exception decides. An int
    // such as 10**400 does not fit in a double and ends here.
    if (valor == -1.0 && PyErr_Occurred() != nullptr) {
        PyErr_Clear();
        throw py::value_error("dpi: n\u00famero grande demais");
    }
    return valor;
}

// Takes formato and dpi as plain objects, so that wrong types get the messages written here
// instead of pybind11's own. The checks and the exceptions happen with the lock held; drawing and
// encoding without it.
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
    // Checked for type even when the format is "svg", where the value is not used afterwards.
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
        // Infinity and NaN stop here and do not reach the drawing code. desenhou stays false, so
        // the message set below comes out as a ValueError.
        if (std::isfinite(pontos)) {
            const std::optional<cmc7::GrayImage> imagem = cmc7::DesenhaImagem(banda, pontos, &erro);
            desenhou = imagem.has_value();
            // Encoding is tried only after a successful drawing. The two flags keep the failures
            // apart: text or dpi that cannot be drawn is a ValueError, a PNG that cannot be
            // encoded a RuntimeError.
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
    // Python gets its own copy of the bytes; png is freed on return.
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

// Shows only what says something: the text when a band was found, the reason when there is one,
// the page when there are several. The texts go through Python's repr, which quotes and escapes
// them.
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
    // No constructor is registered, so Python code gets these objects only from le_imagem, and the
    // properties have no setters.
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
                // Builds a new tuple at each access, so nothing Python does with it can change the
                // reading.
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
            "Quantas p\u00e1ginas a imagem tem (1 para PNG, JPEG, WebP e arrays).")
        .def("__repr__", &ReprLeituraImagem);

    // The parameter is an untyped handle, so every object reaches LeImagem and the refusal is its
    // own TypeError, which lists what is accepted.
    m.def(
        "le_imagem", [](py::handle x) { return LeImagem(x); }, py::arg("x"),
        "L\u00ea a banda CMC-7 numa imagem: a digitaliza\u00e7\u00e3o ou a foto de um cheque, em qualquer\n"
        "posi\u00e7\u00e3o e escala, inclinada ou de cabe\u00e7a para baixo.\n"
        "\n"
        "x pode ser:\n"
        "- o caminho de um arquivo PNG, JPEG, TIFF ou WebP (str ou os.PathLike);\n"
        "- os bytes de um desses arquivos (bytes, bytearray, memoryview);\n"
        "- os pixels: qualquer objeto com o protocolo de buffer (um numpy.ndarray) de uint8,\n"
        "  altura \u00d7 largura em tons de cinza (0 preto, 255 branco) ou altura \u00d7 largura \u00d7\n"
        "  canais com 1, 3 ou 4 canais (RGB ou o BGR do OpenCV, RGBA ou BGRA; o transparente\n"
        "  fica branco), com quaisquer passos (um recorte, a[:, :, ::-1]), ou com\n"
        "  __array_interface__;\n"
        "- uma imagem PIL em qualquer modo (\"L\", \"RGB\" e \"RGBA\" lidos como est\u00e3o, os\n"
        "  outros convertidos por ela antes). Sem depender de numpy nem de PIL.\n"
        "\n"
        "A cor vira tons de cinza pela lumin\u00e2ncia, em C++ e sem o GIL; a banda \u00e9 preta\n"
        "no papel claro, ent\u00e3o RGB e BGR d\u00e3o a mesma leitura.\n"
        "\n"
        "Num TIFF de v\u00e1rias p\u00e1ginas vale a primeira p\u00e1gina cuja banda foi lida e \u00e9\n"
        "v\u00e1lida; sem nenhuma, a primeira em que uma banda foi encontrada; sem nenhuma, a\n"
        "primeira p\u00e1gina. O atributo pagina diz qual foi. Sem banda v\u00e1lida, uma p\u00e1gina que\n"
        "n\u00e3o se decodifica d\u00e1 ValueError: a banda pode estar nela.\n"
        "\n"
        "Uma imagem sem banda n\u00e3o \u00e9 erro: o resultado vem com encontrada=False.\n"
        "FileNotFoundError, IsADirectoryError ou PermissionError para um caminho que n\u00e3o\n"
        "se abre; ValueError para o que n\u00e3o \u00e9 imagem, uma imagem truncada, de 0 \u00d7 0 ou\n"
        "com mais de 100 milh\u00f5es de pixels, ou um array de outra forma (2 canais, 4\n"
        "dimens\u00f5es); TypeError para pixels que n\u00e3o s\u00e3o uint8. Decodifica, converte e l\u00ea\n"
        "sem o GIL.");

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

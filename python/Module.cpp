// The band engine as the Python module cmc7 (compiled part, cmc7._cmc7).
//
// Every rule stays in the engine: these functions convert texts, call TCMC7
// and turn its failure values into what Python code expects (a ValueError
// from gera, objects with named fields from le and digitos).  Reading a
// band from a picture and drawing one are in Pictures.cpp.
#include "CMC7.h"
#include "Pictures.h"
#include "Text.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

namespace py = pybind11;
using cmc7py::Bytes;
using cmc7py::Str;
using cmc7py::Texto;

namespace {

// ---- Judging many lines ----------------------------------------------------

py::list Veredictos(const std::vector<std::uint8_t>& veredictos)
{
    // The list is created at its final length with empty slots, so the loop has to fill each index
    // before any other Python code can see it. An empty vector gives an empty list.
    py::list lista(veredictos.size());
    for (std::size_t i = 0; i < veredictos.size(); ++i) {
        // Any nonzero byte counts as True, so the engine's verdicts need not be exactly 1.
        PyObject* v = veredictos[i] != 0 ? Py_True : Py_False;
        // PyList_SET_ITEM takes over a reference instead of adding one, and v is only borrowed
        // here. Without this increment, destroying the list would release references to True and
        // False that it did not own.
        Py_INCREF(v);
        PyList_SET_ITEM(lista.ptr(), static_cast<Py_ssize_t>(i), v);
    }
    return lista;
}

// A whole text of lines (str or bytes-like): the engine splits it at CR, LF
// and CR LF.
py::list ValidaTexto(py::handle linhas)
{
    // Declared outside both branches because the result outlives the scopes in which the
    // interpreter lock is released. The engine fills it without the lock, and it is turned into
    // Python objects only afterwards.
    std::vector<std::uint8_t> veredictos;
    if (PyUnicode_Check(linhas.ptr())) {
        // A str is first turned into bytes owned by this function. That step touches a Python
        // object and so must come before the lock is released; from then on the engine reads only
        // C++ memory.
        std::string bytes;
        cmc7py::AcrescentaBytes(linhas, bytes);
        py::gil_scoped_release semGil;
        TCMC7::ValidaLinhas(bytes, veredictos);
    } else {
        // The buffer stays held, so a bytearray cannot be resized while
        // the engine reads it without the interpreter lock.
        const cmc7py::Buffer buffer(linhas);
        // A buffer with gaps cannot be handed over as one run of bytes. A stepped view such as
        // memoryview(data)[::2] is an example, and the message tells the caller to make a
        // contiguous copy with bytes().
        if (!buffer.held()) {
            throw py::type_error("linhas: buffer n\u00e3o cont\u00edguo; passe bytes(linhas)");
        }
        // Declared after the buffer, and therefore destroyed before it: the lock is held again by
        // the time the buffer is let go, also when the engine throws.
        py::gil_scoped_release semGil;
        TCMC7::ValidaLinhas(buffer.bytes(), veredictos);
    }
    // Both branches have closed their scopes here, so the lock is held again, as building a Python
    // list requires.
    return Veredictos(veredictos);
}

// Any other iterable: each item is one line.
py::list ValidaItens(py::handle linhas)
{
    // Returns a new reference, or null with a Python error set when the object is not iterable.
    PyObject* iterador = PyObject_GetIter(linhas.ptr());
    if (iterador == nullptr) {
        // The pending Python error is dropped because the exception thrown next replaces it with a
        // message that names the argument and the type received.
        PyErr_Clear();
        throw py::type_error("linhas: esperado um iter\u00e1vel de str ou bytes, ou um texto de linhas; recebido "
                             + cmc7py::NomeDoTipo(linhas));
    }
    // Takes ownership of the iterator, so it is released on each way out, including the throws
    // inside the loop. The raw pointer stays usable for as long as this object lives.
    const auto it = py::reinterpret_steal<py::object>(iterador);
    std::vector<std::uint8_t> veredictos;
    std::string linha;
    // A null here means either that the items ran out or that the iterator raised. The loop ends
    // the same way for both, and the check after it tells them apart.
    while (PyObject* item = PyIter_Next(iterador)) {
        // PyIter_Next hands over a new reference for each item; this owner releases it at the end
        // of the pass, or when a wrong type throws.
        const auto dono = py::reinterpret_steal<py::object>(item);
        // One string serves all items, which saves allocations, but it must be emptied each time
        // or the previous line's bytes would be judged together with this one's.
        linha.clear();
        if (!cmc7py::AcrescentaBytes(item, linha)) {
            throw py::type_error("linhas: a linha " + std::to_string(veredictos.size() + 1)
                                 + " deveria ser str ou bytes, mas \u00e9 " + cmc7py::NomeDoTipo(item));
        }
        // The item is judged whole and not split at line ends, so one item gives one verdict even
        // if it contains a CR or LF. This keeps the result the same length as the input, and
        // differs from the whole-text path.
        veredictos.push_back(static_cast<std::uint8_t>(TCMC7::LeBanda(linha).Valida));
    }
    // Without this check, an exception raised halfway by a generator would pass for the end of the
    // lines, and the caller would get a short list with the error still pending.
    if (PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    return Veredictos(veredictos);
}

// Chooses between the two ways of judging a batch. Both give a list of bools in the order of the
// lines.
py::list ValidaLote(const cmc7py::Linhas& linhas)
{
    PyObject* o = linhas.objeto.ptr();
    // This test has to come before iteration, because str and bytes are iterable too: a str of 34
    // characters would otherwise be taken as 34 lines of one character, and bytes would yield
    // integers. Any object that offers a buffer takes the whole-text path, even if it can also be
    // iterated.
    if (PyUnicode_Check(o) || PyObject_CheckBuffer(o)) {
        return ValidaTexto(linhas.objeto);
    }
    return ValidaItens(linhas.objeto);
}

// ---- Generating and the top line -------------------------------------------

bool Flag(const cmc7py::Booleano& flag, const char* nome)
{
    // Python's truth rules are not applied: 0, 1, None and "" are refused with a TypeError that
    // names the argument.
    const py::handle valor = flag.objeto;
    if (!PyBool_Check(valor.ptr())) {
        throw py::type_error(std::string(nome) + ": esperado bool, recebido " + cmc7py::NomeDoTipo(valor));
    }
    // Python's bool cannot be subclassed and has just two instances, so after the type check
    // comparing the pointer is enough.
    return valor.ptr() == Py_True;
}

// The Python-style way to build a band: it can complete the fields first, trims the prefix and
// reports failure by raising. The static TCMC7.GeraCMC7 binding further down does none of the
// three.
py::str Gera(const Texto& banco, const Texto& agencia, const Texto& compe, const Texto& cheque,
             const Texto& conta, const Texto& tipo, const Texto& prefixo, const cmc7py::Booleano& completaZeros)
{
    // Each field is converted along with its Python argument name, so that an error can say which
    // one was wrong. These five are not const because completing them may replace them.
    std::string b = Bytes(banco, "banco");
    std::string a = Bytes(agencia, "agencia");
    std::string c = Bytes(compe, "compe");
    std::string q = Bytes(cheque, "cheque");
    std::string t = Bytes(conta, "conta");
    const std::string tp = Bytes(tipo, "tipo");
    // The prefix is trimmed whether or not completa_zeros is set; the flag governs only the five
    // fields completed below.
    const std::string p = TCMC7::Apara(Bytes(prefixo, "prefixo"));
    if (Flag(completaZeros, "completa_zeros")) {
        // The engine takes compe, banco, agencia, conta, cheque here, but banco, agencia, compe,
        // cheque, conta in GeraCMC7 below. All are strings, so a swapped pair would still compile
        // and would put digits in the wrong place in the band.
        TCMC7::LinhaSuperior l = TCMC7::CompletaLinha(c, b, a, t, q);
        // The completed fields replace the ones given, so that for example banco "1" goes on as
        // "001". The line is a local that is not used again, so its strings can be moved out. Its
        // printed check digits are not needed for the band.
        b = std::move(l.Banco);
        a = std::move(l.Agencia);
        c = std::move(l.Compe);
        q = std::move(l.Cheque);
        t = std::move(l.Conta);
    }
    const std::string banda = TCMC7::GeraCMC7(b, a, c, q, t, tp, p);
    // The engine signals failure by returning a fixed text in place of a band. It is compared here
    // and becomes the message of the ValueError, so Python callers cannot mistake it for a band.
    if (banda == TCMC7::InvalidParameters) {
        throw py::value_error(Str(banda));
    }
    return Str(banda);
}

// Serves both cmc7.digitos and TCMC7.CompletaLinha. The parameters keep the engine's order, and
// the py::arg names in both bindings must follow that same order, since pybind11 pairs them by
// position. Only the module function gives them empty defaults.
TCMC7::LinhaSuperior Digitos(const Texto& compe, const Texto& banco, const Texto& agencia, const Texto& conta,
                             const Texto& cheque)
{
    return TCMC7::CompletaLinha(Bytes(compe, "compe"), Bytes(banco, "banco"), Bytes(agencia, "agencia"),
                                Bytes(conta, "conta"), Bytes(cheque, "cheque"));
}

// Narrows a Python integer of any size to an int by clamping, where Valor below raises instead. A
// huge width is therefore accepted and acts as the limit.
int Largura(const cmc7py::Inteiro& inteiro)
{
    const py::handle largura = inteiro.objeto;
    // bool is a subclass of int in Python, so True would pass the first test and count as a width
    // of 1; it has to be excluded by name.
    if (!PyLong_Check(largura.ptr()) || PyBool_Check(largura.ptr())) {
        throw py::type_error("largura: esperado int, recebido " + cmc7py::NomeDoTipo(largura));
    }
    int transbordou = 0;
    // When the number does not fit a long, this returns -1, raises nothing and sets the flag to 1
    // or -1 by sign. The flag must be read along with the value: 10**30 comes back as -1 with flag
    // 1, and is clamped to 100000 and not treated as a negative width.
    const long valor = PyLong_AsLongAndOverflow(largura.ptr(), &transbordou);
    // Far outside any width the engine fills to; such a width is the same as
    // the nearest of these.
    if (transbordou > 0 || valor > 100000) {
        return 100000;
    }
    if (transbordou < 0 || valor < -100000) {
        return -100000;
    }
    // The value is now within -100000 to 100000, so the narrowing loses nothing even where long is
    // wider than int.
    return static_cast<int>(valor);
}

// Shared by the module function and the static method of the component, so both check their
// arguments alike.
py::str CompletaZeros(const Texto& texto, const cmc7py::Inteiro& largura)
{
    return Str(TCMC7::CompletaZeros(Bytes(texto, "texto"), Largura(largura)));
}

// The same trimming that Gera applies to the account prefix, offered by itself.
py::str Apara(const Texto& texto) { return Str(TCMC7::Apara(Bytes(texto, "texto"))); }

// ---- Single characters -------------------------------------------------------

char Caractere(const Texto& texto, const char* nome)
{
    // The length is checked after conversion, so it counts bytes of the converted text. An empty
    // text is refused just like a longer one, which makes c[0] below valid.
    const std::string c = Bytes(texto, nome);
    if (c.size() != 1) {
        throw py::value_error(std::string(nome) + ": esperado um \u00fanico caractere, recebido "
                              + std::to_string(c.size()));
    }
    return c[0];
}

// Accepts exactly the range of a signed 8-bit integer and raises outside it: -128 and 127 pass,
// while 128 is an error and does not wrap round to -128.
std::int8_t Valor(const cmc7py::Inteiro& inteiro)
{
    const py::handle valor = inteiro.objeto;
    if (!PyLong_Check(valor.ptr()) || PyBool_Check(valor.ptr())) {
        throw py::type_error("valor: esperado int, recebido " + cmc7py::NomeDoTipo(valor));
    }
    int transbordou = 0;
    const long v = PyLong_AsLongAndOverflow(valor.ptr(), &transbordou);
    // The flag is tested as well as the range because an integer too large for a long comes back
    // as -1, which would otherwise pass as a valid value.
    if (transbordou != 0 || v < -128 || v > 127) {
        // The message uses Python's own repr of the argument and not v, which holds -1 after an
        // overflow and would show a number the caller did not pass.
        throw py::value_error("valor: esperado um inteiro de -128 a 127, recebido " + py::repr(valor).cast<std::string>());
    }
    return static_cast<std::int8_t>(v);
}

// ---- Reprs ------------------------------------------------------------------------

std::string Repr(std::string_view texto) { return py::repr(Str(texto)).cast<std::string>(); }

// The braces build a view of length 1 over a single char field, which has no terminator after it.
// Going through Python's repr adds the quotes and escapes, giving for example
// Verificador(posicao=8, lido='3', calculado='4').
std::string ReprVerificador(const TCMC7::Verificador& v)
{
    return "Verificador(posicao=" + std::to_string(v.Posicao) + ", lido=" + Repr({&v.Lido, 1})
        + ", calculado=" + Repr({&v.Calculado, 1}) + ")";
}

// Gives Python either an empty tuple or exactly three items, so callers can test it for truth
// before indexing. make_tuple copies the elements by default, so they remain valid after the
// Leitura they came from is gone.
py::tuple Verificadores(const TCMC7::Leitura& r)
{
    if (!r.TemBanda()) {
        return py::tuple();
    }
    return py::make_tuple(r.Verificadores[0], r.Verificadores[1], r.Verificadores[2]);
}

std::string ReprLeitura(const TCMC7::Leitura& r)
{
    // The conditional is wrapped in std::string because two plain character pointers cannot be
    // added. Its words are Python's True and False, so the text looks like a Python call.
    std::string s = "Leitura(valida=" + std::string(r.Valida ? "True" : "False")
        + ", digitos=" + std::to_string(r.Digitos);
    // Without exactly 30 digits there are no parts to show, and the text stops at the count: 29
    // digits give Leitura(valida=False, digitos=29).
    if (r.TemBanda()) {
        s += ", compe=" + Repr(r.Compe()) + ", banco=" + Repr(r.Banco()) + ", agencia=" + Repr(r.Agencia())
            + ", cheque=" + Repr(r.Cheque()) + ", conta=" + Repr(r.Conta());
        // Only the check digits that fail are listed, each with what was read and what was
        // calculated, so a good band has a short repr and a bad one shows where it fails.
        for (const auto& v : r.Verificadores) {
            if (!v.Certo()) {
                s += ", errado=" + ReprVerificador(v);
            }
        }
    }
    return s + ")";
}

// The digits are shown beside the fields they go with, in an order that differs from that of the
// properties and of the hash. The text is for people, and nothing here reads it back.
std::string ReprLinha(const TCMC7::LinhaSuperior& l)
{
    return "LinhaSuperior(compe=" + Repr(l.Compe) + ", banco=" + Repr(l.Banco) + ", agencia=" + Repr(l.Agencia)
        + ", dv_agencia=" + Repr({&l.DVAgencia, 1}) + ", c1=" + Repr({&l.C1, 1}) + ", conta=" + Repr(l.Conta)
        + ", c2=" + Repr({&l.C2, 1}) + ", cheque=" + Repr(l.Cheque) + ", c3=" + Repr({&l.C3, 1}) + ")";
}

// ---- The module --------------------------------------------------------------------

// Equality with another object of the same class; NotImplemented otherwise,
// so that Python tries the other side.
template <typename T>
py::object Igual(const T& a, py::handle b)
{
    // For a foreign type, as in comparing with 5, Python gets NotImplemented, tries the other
    // operand and at last falls back on identity, so == gives False and raises nothing.
    // NotImplemented is a shared object, so it is borrowed, which adds the reference that the
    // returned object will release.
    if (!py::isinstance<T>(b)) {
        return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    }
    // The cast gives a reference to the C++ object inside b and makes no copy. It relies on the
    // isinstance check above, as a cast of another type would throw.
    return py::bool_(a == b.cast<const T&>());
}

} // namespace

// The name here must match the extension's file name, because Python looks for an init function
// made from it. The body runs once at import and registers the classes before the functions that
// return them, so that the generated signatures show Python class names in place of C++ ones.
PYBIND11_MODULE(_cmc7, m)
{
    m.doc() = "A banda CMC-7 dos cheques brasileiros: o motor TCMC7 compilado.";

    // No constructor is bound for this class or the next two, so Python code gets them only from
    // the engine's results. With read-only properties as well, their hashes stay stable while they
    // sit in a set or dict.
    py::class_<TCMC7::Verificador>(
        m, "Verificador",
        "Um d\u00edgito verificador da banda: onde est\u00e1 (8, 19 ou 30), o que a banda traz ali e o\n"
        "que a regra do m\u00f3dulo 10 d\u00e1 para os d\u00edgitos que ele cobre. Imut\u00e1vel.")
        .def_property_readonly(
            "posicao", [](const TCMC7::Verificador& v) { return int{v.Posicao}; },
            "Posi\u00e7\u00e3o na banda, contada de 1: 8 (cobre 9-18), 19 (cobre 1-7) ou 30 (cobre 20-29).")
        .def_property_readonly(
            "lido", [](const TCMC7::Verificador& v) { return Str(v.Lido); },
            "O d\u00edgito que a banda traz nessa posi\u00e7\u00e3o.")
        .def_property_readonly(
            "calculado", [](const TCMC7::Verificador& v) { return Str(v.Calculado); },
            "O d\u00edgito que deveria estar ali.")
        .def_property_readonly("certo", &TCMC7::Verificador::Certo, "Se o d\u00edgito lido \u00e9 o calculado.")
        .def("__eq__", &Igual<TCMC7::Verificador>)
        .def("__hash__", [](const TCMC7::Verificador& v) {
            // Defining __eq__ alone makes a class unhashable, so the hash is given explicitly. It
            // must use only fields that equality compares, or equal objects could land in
            // different buckets.
            return py::hash(py::make_tuple(int{v.Posicao}, Str(v.Lido), Str(v.Calculado)));
        })
        .def("__repr__", &ReprVerificador);

    py::class_<TCMC7::Leitura>(
        m, "Leitura",
        "Tudo o que um texto de banda diz, lido de uma vez (os primeiros 255 caracteres). Imut\u00e1vel.\n"
        "\n"
        "As partes e os verificadores s\u00f3 existem quando o texto tem exatamente 30 d\u00edgitos\n"
        "(tem_banda); sen\u00e3o as partes s\u00e3o \"\" e verificadores \u00e9 ().")
        .def_property_readonly(
            "digitos", [](const TCMC7::Leitura& r) { return r.Digitos; },
            "Quantos caracteres \"0\" a \"9\" h\u00e1 entre os primeiros 255 do texto.")
        .def_property_readonly(
            "valida", [](const TCMC7::Leitura& r) { return r.Valida; },
            "30 d\u00edgitos e os tr\u00eas verificadores certos: o que valida() diria.")
        .def_property_readonly("tem_banda", &TCMC7::Leitura::TemBanda, "Se o texto tem exatamente 30 d\u00edgitos.")
        .def_property_readonly(
            "numeros", [](const TCMC7::Leitura& r) { return Str(r.Numeros()); }, "Os 30 d\u00edgitos da banda.")
        .def_property_readonly(
            "compe", [](const TCMC7::Leitura& r) { return Str(r.Compe()); }, "Compe: d\u00edgitos 9 a 11.")
        .def_property_readonly(
            "banco", [](const TCMC7::Leitura& r) { return Str(r.Banco()); }, "Banco: d\u00edgitos 1 a 3.")
        .def_property_readonly(
            "agencia", [](const TCMC7::Leitura& r) { return Str(r.Agencia()); },
            "Ag\u00eancia: d\u00edgitos 4 a 7.")
        .def_property_readonly(
            "cheque", [](const TCMC7::Leitura& r) { return Str(r.Cheque()); },
            "N\u00famero do cheque: d\u00edgitos 12 a 17.")
        .def_property_readonly(
            "conta", [](const TCMC7::Leitura& r) { return Str(r.Conta()); }, "Conta: d\u00edgitos 20 a 29.")
        .def_property_readonly("verificadores", &Verificadores,
                               "Os verificadores das posi\u00e7\u00f5es 8, 19 e 30; () sem os 30 d\u00edgitos.")
        .def("__eq__", &Igual<TCMC7::Leitura>)
        .def("__hash__", [](const TCMC7::Leitura& r) {
            // The parts and check digits are left out of the hash. Readings that agree on these
            // three values but differ elsewhere would merely collide, and a dict or set settles
            // that with __eq__.
            return py::hash(py::make_tuple(r.Digitos, r.Valida, Str(r.Numeros())));
        })
        .def("__repr__", &ReprLeitura);

    // Holds plain strings and characters, exposed one by one; each getter builds a new Python str,
    // so nothing Python does to the result reaches the C++ object.
    py::class_<TCMC7::LinhaSuperior>(
        m, "LinhaSuperior",
        "A linha superior do cheque como a janela a deixa: os campos completados com zeros e\n"
        "os d\u00edgitos impressos ao lado deles. Imut\u00e1vel.")
        .def_property_readonly(
            "compe", [](const TCMC7::LinhaSuperior& l) { return Str(l.Compe); }, "Compe com 3 caracteres.")
        .def_property_readonly(
            "banco", [](const TCMC7::LinhaSuperior& l) { return Str(l.Banco); }, "Banco com 3 caracteres.")
        .def_property_readonly(
            "agencia", [](const TCMC7::LinhaSuperior& l) { return Str(l.Agencia); },
            "Ag\u00eancia com 4 caracteres.")
        .def_property_readonly(
            "conta", [](const TCMC7::LinhaSuperior& l) { return Str(l.Conta); }, "Conta com 10 caracteres.")
        .def_property_readonly(
            "cheque", [](const TCMC7::LinhaSuperior& l) { return Str(l.Cheque); },
            "N\u00famero do cheque com 6 caracteres.")
        .def_property_readonly(
            "dv_agencia", [](const TCMC7::LinhaSuperior& l) { return Str(l.DVAgencia); },
            "D\u00edgito da ag\u00eancia.")
        .def_property_readonly(
            "c1", [](const TCMC7::LinhaSuperior& l) { return Str(l.C1); },
            "C1: d\u00edgito de compe, banco e ag\u00eancia.")
        .def_property_readonly(
            "c2", [](const TCMC7::LinhaSuperior& l) { return Str(l.C2); }, "C2: d\u00edgito da conta.")
        .def_property_readonly(
            "c3", [](const TCMC7::LinhaSuperior& l) { return Str(l.C3); }, "C3: d\u00edgito do cheque.")
        .def("__eq__", &Igual<TCMC7::LinhaSuperior>)
        .def("__hash__", [](const TCMC7::LinhaSuperior& l) {
            // Only the five completed fields are hashed, without the printed digits. Leaving a
            // field out of a hash can cost a collision but cannot make equal objects hash
            // differently.
            return py::hash(py::make_tuple(Str(l.Compe), Str(l.Banco), Str(l.Agencia), Str(l.Conta), Str(l.Cheque)));
        })
        .def("__repr__", &ReprLinha);

    // ---- The module's own functions -----------------------------------------

    m.def(
        "valida", [](const Texto& texto) { return TCMC7::ValidaCMC7(Bytes(texto, "texto")); }, py::arg("texto"),
        "Se os d\u00edgitos do texto (os primeiros 255 caracteres) formam uma banda v\u00e1lida:\n"
        "exatamente 30 d\u00edgitos com os tr\u00eas verificadores certos. Separadores, espa\u00e7os e\n"
        "r\u00f3tulos entre os d\u00edgitos n\u00e3o contam.");
    m.def(
        "le", [](const Texto& texto) { return TCMC7::LeBanda(Bytes(texto, "texto")); }, py::arg("texto"),
        "L\u00ea o texto de banda uma vez s\u00f3: validade, quantos d\u00edgitos, as cinco partes e\n"
        "os tr\u00eas verificadores (qual est\u00e1 errado e o que deveria ser).");
    // Keyword-only, because seven texts in a row are easy to swap unnoticed. The py::arg entries
    // must stay in the order of the C++ parameters of Gera, as pybind11 matches them by position
    // and not by name. The defaults are stored as Python objects and pass through the same checks
    // as given values.
    m.def("gera", &Gera, py::kw_only(), py::arg("banco"), py::arg("agencia"), py::arg("compe"), py::arg("cheque"),
          py::arg("conta"), py::arg("tipo") = "5", py::arg("prefixo") = "", py::arg("completa_zeros") = true,
          "A banda formatada de 34 caracteres \"<bbbaaaak<cccqqqqqqt>kpppcccccccck:\".\n"
          "\n"
          "Com completa_zeros (o padr\u00e3o), os campos s\u00e3o completados com zeros \u00e0 esquerda\n"
          "como a janela faz ao sair de cada um (banco 3, ag\u00eancia 4, compe 3, cheque 6,\n"
          "conta 10). O prefixo da conta perde os brancos das pontas e toma o lugar dos\n"
          "primeiros caracteres da conta.\n"
          "\n"
          "ValueError(\"Parametros incorretos.\") quando os campos n\u00e3o formam uma banda.");
    // With all the fields optional, a caller can ask for the digits of one field alone; the
    // omitted ones go to the engine as empty texts.
    m.def("digitos", &Digitos, py::kw_only(), py::arg("compe") = "", py::arg("banco") = "",
          py::arg("agencia") = "", py::arg("conta") = "", py::arg("cheque") = "",
          "A linha superior como a janela a mostra: cada campo completado com zeros (compe 3,\n"
          "banco 3, ag\u00eancia 4, conta 10, cheque 6), o d\u00edgito da ag\u00eancia e os d\u00edgitos\n"
          "C1 (compe, banco e ag\u00eancia), C2 (conta) e C3 (cheque). Campo omitido vale \"\".");
    // The argument is taken in a wrapper around the untouched Python object, so that ValidaLote
    // can choose the path by its type and avoid an early conversion to a C++ container.
    m.def("valida_lote", &ValidaLote, py::arg("linhas"),
          "Julga muitas linhas numa chamada s\u00f3, sem la\u00e7o em Python: um veredicto por linha.\n"
          "\n"
          "linhas pode ser um texto inteiro de linhas (bytes, bytearray, memoryview ou str),\n"
          "dividido em linhas por CR, LF ou CR LF (CR LF conta uma vez; a \u00faltima linha sem\n"
          "fim conta), ou qualquer\n"
          "iter\u00e1vel de str ou bytes, cada item uma linha. O mais r\u00e1pido para um arquivo:\n"
          "valida_lote(open(caminho, \"rb\").read()).");
    m.def("completa_zeros", &CompletaZeros, py::arg("texto"), py::arg("largura"),
          "O texto com zeros \u00e0 esquerda at\u00e9 largura caracteres, no m\u00e1ximo doze zeros,\n"
          "como a janela completa um campo ao sair dele.");
    m.def("apara", &Apara, py::arg("texto"),
          "O texto sem os caracteres de controle e espa\u00e7os (c\u00f3digos 0 a 32) das pontas,\n"
          "como a janela toma o prefixo da conta.");

    // ---- The component's own names --------------------------------------------

    py::class_<TCMC7> c(m, "TCMC7",
                        "O componente TCMC7 com os nomes de sempre, para quem porta c\u00f3digo que o usava.\n"
                        "Falhas s\u00e3o valores, nunca exce\u00e7\u00f5es: GeraCMC7 devolve \"Parametros incorretos.\"\n"
                        "e as Extrai* devolvem \"CMC7 Inv\u00e1lido !\".");
    // These attributes are copies made at import. Assigning to them from Python would change only
    // the class attribute and not the limits the engine uses.
    c.attr("ShortTextMax") = TCMC7::ShortTextMax;
    c.attr("BandDigits") = TCMC7::BandDigits;
    // The failure texts are exposed as well, so that callers of the static methods can compare a
    // result with the constant and need not repeat the literal.
    c.attr("InvalidPart") = Str(TCMC7::InvalidPart);
    c.attr("InvalidParameters") = Str(TCMC7::InvalidParameters);
    // The one class here that Python can construct. Its objects hold a band and its parts and can
    // be changed through the properties below, so unlike the three result classes it gets no
    // __eq__ or __hash__ of its own and keeps Python's identity comparison.
    c.def(py::init<>(), "Um componente com textos vazios e Valido falso.")
        .def_static(
            "ValorDigito", [](const Texto& ch) { return int{TCMC7::ValorDigito(Caractere(ch, "c"))}; }, py::arg("c"),
            "O c\u00f3digo do caractere menos 48, como inteiro de 8 bits com sinal.")
        .def_static(
            "CharDigito", [](const cmc7py::Inteiro& v) { return Str(TCMC7::CharDigito(Valor(v))); }, py::arg("valor"),
            "O caractere de c\u00f3digo valor + 48, m\u00f3dulo 256.")
        .def_static(
            "Modulo10", [](const Texto& t) { return Str(TCMC7::Modulo10(Bytes(t, "texto"))); }, py::arg("texto"),
            "D\u00edgito verificador m\u00f3dulo 10 da banda.")
        .def_static(
            "Modulo11", [](const Texto& t) { return Str(TCMC7::Modulo11(Bytes(t, "texto"))); }, py::arg("texto"),
            "D\u00edgito verificador m\u00f3dulo 11 de C1, C2 e C3.")
        .def_static(
            "DVAgencia",
            [](const Texto& agencia, const Texto& banco) {
                // The branch comes first and the bank second, both here and in the py::arg list
                // below; positional calls depend on this order.
                return Str(TCMC7::DVAgencia(Bytes(agencia, "agencia"), Bytes(banco, "banco")));
            },
            py::arg("agencia"), py::arg("banco"), "D\u00edgito verificador da ag\u00eancia.")
        .def_static(
            "SoNumeros", [](const Texto& t) { return Str(TCMC7::SoNumeros(Bytes(t, "texto"))); }, py::arg("texto"),
            "Os caracteres \"0\" a \"9\" do texto, na ordem.")
        .def_static(
            "ValidaCMC7", [](const Texto& t) { return TCMC7::ValidaCMC7(Bytes(t, "banda")); }, py::arg("banda"),
            "Se o texto de banda \u00e9 uma banda v\u00e1lida.")
        .def_static(
            "ExtraiBanco", [](const Texto& t) { return Str(TCMC7::ExtraiBanco(Bytes(t, "banda"))); },
            py::arg("banda"), "Banco (d\u00edgitos 1 a 3), ou \"CMC7 Inv\u00e1lido !\".")
        .def_static(
            "ExtraiAgencia", [](const Texto& t) { return Str(TCMC7::ExtraiAgencia(Bytes(t, "banda"))); },
            py::arg("banda"), "Ag\u00eancia (d\u00edgitos 4 a 7), ou \"CMC7 Inv\u00e1lido !\".")
        .def_static(
            "ExtraiCompe", [](const Texto& t) { return Str(TCMC7::ExtraiCompe(Bytes(t, "banda"))); },
            py::arg("banda"), "Compe (d\u00edgitos 9 a 11), ou \"CMC7 Inv\u00e1lido !\".")
        .def_static(
            "ExtraiCheque", [](const Texto& t) { return Str(TCMC7::ExtraiCheque(Bytes(t, "banda"))); },
            py::arg("banda"), "Cheque (d\u00edgitos 12 a 17), ou \"CMC7 Inv\u00e1lido !\".")
        .def_static(
            "ExtraiConta", [](const Texto& t) { return Str(TCMC7::ExtraiConta(Bytes(t, "banda"))); },
            py::arg("banda"), "Conta (d\u00edgitos 20 a 29), ou \"CMC7 Inv\u00e1lido !\".")
        .def_static(
            "LeBanda", [](const Texto& t) { return TCMC7::LeBanda(Bytes(t, "banda")); }, py::arg("banda"),
            "O mesmo que cmc7.le.")
        .def_static("CompletaZeros", &CompletaZeros, py::arg("texto"), py::arg("largura"),
                    "O mesmo que cmc7.completa_zeros.")
        .def_static("Apara", &Apara, py::arg("texto"), "O mesmo que cmc7.apara.")
        .def_static("CompletaLinha", &Digitos, py::arg("compe"), py::arg("banco"), py::arg("agencia"),
                    py::arg("conta"), py::arg("cheque"), "O mesmo que cmc7.digitos.")
        .def_static(
            "GeraCMC7",
            [](const Texto& banco, const Texto& agencia, const Texto& compe, const Texto& cheque, const Texto& conta,
               const Texto& tipo, const Texto& prefixo) {
                // The engine's answer is returned as it comes, so a caller must compare it with
                // InvalidParameters before using it as a band. The arguments may be positional, in
                // the order banco, agencia, compe, cheque, conta, tipo, prefixo, and the last two
                // have no defaults.
                return Str(TCMC7::GeraCMC7(Bytes(banco, "banco"), Bytes(agencia, "agencia"), Bytes(compe, "compe"),
                                           Bytes(cheque, "cheque"), Bytes(conta, "conta"), Bytes(tipo, "tipo"),
                                           Bytes(prefixo, "prefixo")));
            },
            py::arg("banco"), py::arg("agencia"), py::arg("compe"), py::arg("cheque"), py::arg("conta"),
            py::arg("tipo"), py::arg("prefixo"),
            "A banda formatada dos campos como vierem (sem completar zeros nem aparar o\n"
            "prefixo), ou \"Parametros incorretos.\".")
        .def("AtribuiCMC7", [](TCMC7& self, const Texto& t) { self.AtribuiCMC7(Bytes(t, "banda")); },
             py::arg("banda"), "Guarda a banda, valida-a e preenche as cinco partes e Valido.")
        .def_property(
            "CMC7", [](const TCMC7& self) { return Str(self.CMC7()); },
            [](TCMC7& self, const Texto& t) { self.AtribuiCMC7(Bytes(t, "CMC7")); },
            "A banda guardada; atribuir passa por AtribuiCMC7.")
        .def_property(
            "Compe", [](const TCMC7& self) { return Str(self.Compe()); },
            [](TCMC7& self, const Texto& t) { self.SetCompe(Bytes(t, "Compe")); })
        .def_property(
            "Banco", [](const TCMC7& self) { return Str(self.Banco()); },
            [](TCMC7& self, const Texto& t) { self.SetBanco(Bytes(t, "Banco")); })
        .def_property(
            "Agencia", [](const TCMC7& self) { return Str(self.Agencia()); },
            [](TCMC7& self, const Texto& t) { self.SetAgencia(Bytes(t, "Agencia")); })
        .def_property(
            "Conta", [](const TCMC7& self) { return Str(self.Conta()); },
            [](TCMC7& self, const Texto& t) { self.SetConta(Bytes(t, "Conta")); })
        .def_property(
            "Cheque", [](const TCMC7& self) { return Str(self.Cheque()); },
            [](TCMC7& self, const Texto& t) { self.SetCheque(Bytes(t, "Cheque")); })
        .def_property(
            "Valido", &TCMC7::Valido,
            [](TCMC7& self, const cmc7py::Booleano& v) { self.SetValido(Flag(v, "Valido")); });

    // ---- The band on paper ---------------------------------------------------------

    cmc7py::RegistraImagens(m);
}

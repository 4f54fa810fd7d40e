/*
 * Carries text both ways between Python objects and Windows-1252 bytes. Inbound, Bytes lets
 * AcrescentaBytes convert a str or copy a buffer, and turns its false into a TypeError; outbound,
 * Str widens bytes into a new str. The caller must hold the interpreter lock throughout.
 */
#include "Text.h"

#include "Windows1252.h"

namespace cmc7py {

Buffer::Buffer(py::handle objeto)
{
    if (PyObject_CheckBuffer(objeto.ptr()) && PyObject_GetBuffer(objeto.ptr(), &view_, PyBUF_SIMPLE) == 0) {
        held_ = true;
    } else {
        // A failed request leaves a Python error set, which would otherwise surface in a later,
        // unrelated call.
        PyErr_Clear(); // a non-contiguous buffer, or no buffer at all
    }
}

Buffer::~Buffer()
{
    // Release must pair with a successful request, which held_ records.
    if (held_) {
        PyBuffer_Release(&view_);
    }
}

std::string_view Buffer::bytes() const noexcept
{
    // The result points into the object's own memory and is valid only while this Buffer lives.
    return held_ ? std::string_view(static_cast<const char*>(view_.buf), static_cast<std::size_t>(view_.len))
                 : std::string_view();
}

bool AcrescentaBytes(py::handle objeto, std::string& out)
{
    PyObject* o = objeto.ptr();
    if (PyUnicode_Check(o)) {
        const Py_ssize_t n = PyUnicode_GET_LENGTH(o);
        const int kind = PyUnicode_KIND(o);
        const void* data = PyUnicode_DATA(o);
        out.reserve(out.size() + static_cast<std::size_t>(n));
        for (Py_ssize_t i = 0; i < n; ++i) {
            out += windows1252::FromCodePoint(static_cast<char32_t>(PyUnicode_READ(kind, data, i)));
        }
        return true;
    }
    const Buffer buffer(objeto);
    if (!buffer.held()) {
        return false;
    }
    out += buffer.bytes();
    return true;
}

std::string Bytes(const Texto& texto, const char* nome)
{
    std::string out;
    if (!AcrescentaBytes(texto.objeto, out)) {
        throw py::type_error(std::string(nome) + ": esperado str ou bytes, recebido " + NomeDoTipo(texto.objeto));
    }
    return out;
}

py::str Str(std::string_view bytes)
{
    const std::u32string text = windows1252::ToUnicode(bytes);
    PyObject* s = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, text.data(), static_cast<Py_ssize_t>(text.size()));
    if (s == nullptr) {
        throw py::error_already_set();
    }
    // The call returned a new reference; borrowing instead of stealing would leak it.
    return py::reinterpret_steal<py::str>(s);
}

py::str Str(char byte)
{
    return Str(std::string_view(&byte, 1));
}

std::string NomeDoTipo(py::handle objeto)
{
    return Py_TYPE(objeto.ptr())->tp_name;
}

} // namespace cmc7py

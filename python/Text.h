// Texts between Python and the engine.  The engine speaks Windows-1252
// bytes; a Python str crosses as the window's fields do (one byte per
// character, "?" where the code page has none), and bytes-like objects cross
// as the raw bytes they hold.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace cmc7py {

namespace py = pybind11;

// A text argument as it reaches a function: any Python object, checked and
// converted in the function's body so that a wrong type is named in
// Portuguese, with the argument's name.
struct Texto {
    py::handle objeto;
};
// The same for flags and whole numbers.
struct Booleano {
    py::handle objeto;
};
struct Inteiro {
    py::handle objeto;
};
struct Linhas {
    py::handle objeto;
};

// The bytes of a bytes-like object, held (a bytearray cannot be resized)
// for as long as this lives; held() is false when the object has no
// contiguous buffer.
class Buffer {
public:
    explicit Buffer(py::handle objeto);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    bool held() const noexcept { return held_; }
    std::string_view bytes() const noexcept;

private:
    Py_buffer view_{};
    bool held_ = false;
};

// Appends the Windows-1252 bytes of a str or bytes-like object to `out`;
// false, appending nothing, for any other object.
bool AcrescentaBytes(py::handle objeto, std::string& out);
// The Windows-1252 bytes of a text argument; TypeError naming `nome` when it
// is neither a str nor a bytes-like object.
std::string Bytes(const Texto& texto, const char* nome);
// The str of Windows-1252 bytes.
py::str Str(std::string_view bytes);
py::str Str(char byte);

// "str" for a str, "int" for an int...: the type's name, for messages.
std::string NomeDoTipo(py::handle objeto);

} // namespace cmc7py

namespace pybind11::detail {

// Loads any object, so that the function itself reports a wrong type; the
// signatures in help() still read "str | bytes".
template <typename T>
struct AnyObjectCaster {
    bool load(handle src, bool /*convert*/)
    {
        value.objeto = src;
        return true;
    }
    static handle cast(const T&, return_value_policy, handle) = delete;
    T value;
    operator T&() { return value; }
    operator const T&() const { return value; }
    template <typename U>
    using cast_op_type = pybind11::detail::cast_op_type<U>;
};
template <>
struct type_caster<cmc7py::Texto> : AnyObjectCaster<cmc7py::Texto> {
    static constexpr auto name = const_name("str | bytes");
};
template <>
struct type_caster<cmc7py::Booleano> : AnyObjectCaster<cmc7py::Booleano> {
    static constexpr auto name = const_name("bool");
};
template <>
struct type_caster<cmc7py::Inteiro> : AnyObjectCaster<cmc7py::Inteiro> {
    static constexpr auto name = const_name("int");
};
template <>
struct type_caster<cmc7py::Linhas> : AnyObjectCaster<cmc7py::Linhas> {
    static constexpr auto name = const_name("bytes | str | Iterable[str | bytes]");
};

} // namespace pybind11::detail

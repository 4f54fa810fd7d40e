#include "BandReport.h"

#include "CMC7.h"

#include <array>
#include <charconv>

namespace cli {
namespace {

void AppendNumber(std::string& out, std::uint64_t n)
{
    std::array<char, 24> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), n);
    out.append(buf.data(), end);
}

// The reason, given the engine's reading of the line.
std::string ReasonFromReading(const TCMC7::Leitura& r)
{
    std::string reason;
    if (!r.TemBanda()) {
        AppendNumber(reason, r.Digitos);
        reason += r.Digitos == 1 ? " dígito, esperados 30" : " dígitos, esperados 30";
        return reason;
    }
    for (const TCMC7::Verificador& v : r.Verificadores) {
        if (!v.Certo()) {
            if (!reason.empty()) {
                reason += "; ";
            }
            reason += "dígito verificador da posição ";
            AppendNumber(reason, v.Posicao);
            reason += " é ";
            reason += v.Lido;
            reason += ", deveria ser ";
            reason += v.Calculado;
        }
    }
    return reason;
}

} // namespace

std::string InvalidReason(std::string_view line)
{
    return ReasonFromReading(TCMC7::LeBanda(line));
}

Verdict Judge(std::string_view line)
{
    const TCMC7::Leitura r = TCMC7::LeBanda(line);
    Verdict v{r.Valida, r.TemBanda(), r.Valida ? std::string() : ReasonFromReading(r), {}, {}, {}, {}, {}};
    if (r.TemBanda()) {
        // The parts of any 30-digit band, valid or not.
        v.compe = r.Compe();
        v.banco = r.Banco();
        v.agencia = r.Agencia();
        v.cheque = r.Cheque();
        v.conta = r.Conta();
    }
    return v;
}

std::optional<Format> ParseFormat(std::string_view name)
{
    if (name == "tsv") {
        return Format::Tsv;
    }
    if (name == "csv") {
        return Format::Csv;
    }
    if (name == "json") {
        return Format::Json;
    }
    return std::nullopt;
}

std::string_view RowEnd(Format format) { return format == Format::Csv ? "\r\n" : "\n"; }

void AppendTsvField(std::string& out, std::string_view field)
{
    for (const char c : field) {
        out += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    }
}

void AppendCsvField(std::string& out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

void AppendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c < 128) {
            out += static_cast<char>(c);
        } else {
            // Keep well-formed UTF-8 sequences; any other byte becomes U+FFFD.
            std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            bool ok = len > 0 && i + len <= text.size();
            for (std::size_t k = 1; ok && k < len; ++k) {
                ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            }
            if (ok) {
                out.append(text.substr(i, len));
                i += len - 1;
            } else {
                out += "\xEF\xBF\xBD";
            }
        }
    }
    out += '"';
}

namespace {

constexpr std::array<std::string_view, 8> kColumns = {
    "linha", "situacao", "motivo", "compe", "banco", "agencia", "cheque", "conta"};

} // namespace

void AppendHeader(std::string& out, Format format, bool withFile)
{
    if (format == Format::Json) {
        return; // each JSON line names its own keys
    }
    const char sep = format == Format::Csv ? ',' : '\t';
    if (withFile) {
        out += "arquivo";
        out += sep;
    }
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0) {
            out += sep;
        }
        out += kColumns[i];
    }
    out += RowEnd(format);
}

void AppendRow(std::string& out, Format format, bool withFile, std::string_view file,
               std::uint64_t line, const Verdict& v)
{
    const std::string_view situacao = v.valid ? "valida" : "invalida";
    const std::array<std::string_view, 5> parts = {v.compe, v.banco, v.agencia, v.cheque, v.conta};
    if (format == Format::Json) {
        out += '{';
        if (withFile) {
            out += "\"arquivo\":";
            AppendJsonString(out, file);
            out += ',';
        }
        out += "\"linha\":";
        AppendNumber(out, line);
        out += ",\"situacao\":\"";
        out += situacao;
        out += "\",\"motivo\":";
        AppendJsonString(out, v.reason);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            out += ",\"";
            out += kColumns[3 + i];
            out += "\":";
            if (v.hasParts) {
                out += '"';
                out += parts[i]; // digits only
                out += '"';
            } else {
                out += "null";
            }
        }
        out += "}\n";
        return;
    }
    const bool csv = format == Format::Csv;
    const char sep = csv ? ',' : '\t';
    if (withFile) {
        csv ? AppendCsvField(out, file) : AppendTsvField(out, file);
        out += sep;
    }
    // The row is put together in a local buffer and appended once: the
    // number, the verdict and the parts are short and of known length.
    std::array<char, 96> row{};
    char* p = std::to_chars(row.data(), row.data() + 24, line).ptr;
    // Byte loops rather than memcpy calls: these pieces are a few bytes.
    const auto put = [&p](std::string_view piece) {
        for (const char c : piece) {
            *p++ = c;
        }
    };
    *p++ = sep;
    put(situacao);
    *p++ = sep;
    if (!v.reason.empty()) {
        out.append(row.data(), p);
        p = row.data();
        csv ? AppendCsvField(out, v.reason) : AppendTsvField(out, v.reason);
    }
    for (const std::string_view part : parts) {
        *p++ = sep;
        put(part); // digits only, or empty
    }
    put(RowEnd(format));
    out.append(row.data(), p);
}

} // namespace cli

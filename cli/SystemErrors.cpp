/*
 * Puts errno values into Portuguese and stands as the outer catch around a program's body. The
 * number in a caught system error goes through the same table as file errors, is told through
 * Complain and ends as kExitError.
 */
#include "SystemErrors.h"

#include "Commands.h"

#include <cerrno>
#include <exception>
#include <new>
#include <system_error>

namespace cli {

std::string ErrnoText(int error)
{
    switch (error) {
    case EPERM: return "operação não permitida";
    case ENOENT: return "arquivo não encontrado";
    case EINTR: return "chamada interrompida";
    case EIO: return "erro de entrada e saída";
    case ENXIO: return "dispositivo ou endereço inexistente";
    case EBADF: return "descritor fechado";
    case EAGAIN: return "recurso indisponível no momento";
    case ENOMEM: return "memória insuficiente";
    case EACCES: return "permissão negada";
    case EFAULT: return "endereço inválido";
    case EBUSY: return "dispositivo ou recurso ocupado";
    case ENODEV: return "dispositivo inexistente";
    case ENOTDIR: return "parte do caminho não é um diretório";
    case EISDIR: return "é um diretório, não um arquivo";
    case EINVAL: return "argumento inválido";
    case ENFILE: return "arquivos abertos demais no sistema";
    case EMFILE: return "arquivos abertos demais";
    case ETXTBSY: return "arquivo ocupado";
    case EFBIG: return "arquivo grande demais";
    case ENOSPC: return "não há espaço no dispositivo";
    case ESPIPE: return "arquivo sem posição";
    case EROFS: return "sistema de arquivos só de leitura";
    case EPIPE: return "o leitor da saída a fechou";
    case ENAMETOOLONG: return "nome de arquivo longo demais";
    case ELOOP: return "ligações simbólicas demais no caminho";
    case EOVERFLOW: return "arquivo grande demais para ser lido";
    // EOPNOTSUPP has this same value on Linux, so a case of its own would not compile; so too
    // EWOULDBLOCK beside EAGAIN.
    case ENOTSUP: return "operação não suportada";
    case ECONNRESET: return "conexão fechada pelo outro lado";
    case ETIMEDOUT: return "tempo esgotado";
    case ESTALE: return "arquivo de rede não existe mais";
    case EDQUOT: return "cota de disco esgotada";
    // 9999, which has no case, gives "erro do sistema 9999".
    default: return "erro do sistema " + std::to_string(error);
    }
}

int RunTellingRefusals(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        Complain(ErrnoText(ENOMEM));
    } catch (const std::system_error& e) {
        // A std::thread that cannot start carries EAGAIN, told as "recurso indisponível no
        // momento". This handler must come before the one for std::exception, its base, or the
        // number would be lost.
        Complain(ErrnoText(e.code().value()));
    } catch (const std::exception&) {
        Complain("erro interno");
    }
    // Reached only after a catch; a body that returns keeps its own status.
    return kExitError;
}

} // namespace cli

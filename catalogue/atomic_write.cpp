#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "catalogue/cloud.h"

namespace brivatag {

namespace {

bool falha(std::string* erro, const char* passo) {
    if (erro) *erro = std::string(passo) + ": " + std::strerror(errno);
    return false;
}

bool escrever_tudo(int fd, const std::string& texto) {
    const char* p = texto.data();
    std::size_t resta = texto.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, resta);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        resta -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself survive a power cut. Best effort: the new file is already in place.
void sincronizar_pasta(const std::string& caminho) {
    const auto barra = caminho.find_last_of('/');
    const std::string pasta = barra == std::string::npos ? "." : caminho.substr(0, barra + 1);
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool _gravar_atomico(const std::string& caminho, const std::string& texto, std::string* erro) {
    const std::string temp = caminho + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return falha(erro, "open");
    // The data must be on disk before the rename, or a power cut could leave an empty target.
    if (!escrever_tudo(fd, texto)) {
        falha(erro, "write");
        ::close(fd);
        return false;
    }
    if (::fsync(fd) != 0) {
        falha(erro, "fsync");
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) return falha(erro, "close");
    if (::rename(temp.c_str(), caminho.c_str()) != 0) return falha(erro, "rename");
    sincronizar_pasta(caminho);
    return true;
}

}  // namespace brivatag

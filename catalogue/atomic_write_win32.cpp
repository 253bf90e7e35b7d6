/*
 * Replaces a file's content on Windows by way of a `.tmp` file beside the target. The UTF-8 path
 * is widened, the text written in full, flushed and closed, and only then does the new file take
 * the target's name. A failure before that last step leaves the target untouched.
 */
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "catalogue/cloud.h"

namespace brivatag {

namespace {

// Empty for an empty path and for invalid UTF-8 alike; the caller refuses both as one case.
std::wstring largo(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        out.data(), n);
    return out;
}

bool falha(std::string* erro, const char* passo) {
    if (erro) *erro = std::string(passo) + ": erro " + std::to_string(GetLastError());
    return false;
}

bool escrever_tudo(HANDLE h, const std::string& texto) {
    const char* p = texto.data();
    std::size_t resta = texto.size();
    while (resta > 0) {
        // WriteFile counts in a DWORD, so a longer text goes in pieces of at most 1 GiB: 2.5 GiB
        // takes pieces of 1, 1 and 0.5.
        const DWORD pedaco = resta > 0x40000000u ? 0x40000000u : static_cast<DWORD>(resta);
        DWORD escritos = 0;
        if (!WriteFile(h, p, pedaco, &escritos, nullptr) || escritos == 0) return false;
        p += escritos;
        resta -= escritos;
    }
    return true;
}

}  // namespace

bool _gravar_atomico(const std::string& caminho, const std::string& texto, std::string* erro) {
    const std::wstring alvo = largo(caminho);
    if (alvo.empty()) {
        if (erro) *erro = "caminho invalido";
        return false;
    }
    const std::wstring temp = alvo + L".tmp";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return falha(erro, "CreateFileW");
    // The data must be on disk before the rename, or a power cut could leave an empty target.
    if (!escrever_tudo(h, texto)) {
        // Reported before CloseHandle, which could replace the error number that `falha` reads.
        falha(erro, "WriteFile");
        CloseHandle(h);
        return false;
    }
    if (!FlushFileBuffers(h)) {
        falha(erro, "FlushFileBuffers");
        CloseHandle(h);
        return false;
    }
    if (!CloseHandle(h)) return falha(erro, "CloseHandle");
    if (!MoveFileExW(temp.c_str(), alvo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return falha(erro, "MoveFileExW");
    return true;
}

}  // namespace brivatag

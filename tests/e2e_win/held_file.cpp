// Holds a file open the way another program on a checkout may (a backup, an antivirus, an
// editor): opens it, made when missing, with the sharing asked for, writes `ready` and waits
// until it is ended.
//   brivatag_held_file.exe <file> none|read-write|all <ready>

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const std::wstring share = argv[2];
    const DWORD mode = share == L"none" ? 0
                       : share == L"read-write"
                           ? FILE_SHARE_READ | FILE_SHARE_WRITE
                           : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE h = CreateFileW(argv[1], GENERIC_READ, mode, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    if (FILE* ready = _wfopen(argv[3], L"w")) std::fclose(ready);
    Sleep(INFINITE);
    return 0;
}

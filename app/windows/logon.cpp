// brivatag-logon.exe: starts Brivatag for the user who logs on, from the per-machine install (the
// MSI's Run value under HKLM runs it at every user's logon). The program folder is not the user's
// to write, so the data folder is BA_HOME when it is set, otherwise Brivatag\ in the user's
// %LOCALAPPDATA%, created when missing. What IT keeps machine-wide is brought into it at every
// logon: the service's address (HKLM\Software\Brivatag, value ConfigUrl, which the MSI's CONFIGURL
// writes) as config_url.txt, and config_url.txt, lista.json and fotos\ from
// %ProgramData%\Brivatag. A file that differs replaces the user's copy in one rename, so that the
// program never reads half a file; what the machine lacks stays as the user's folder has it. A
// copy that fails leaves the user's file as it was, and the program starts all the same.

#include <windows.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "disk/atomic_write.h"

namespace {

namespace fs = std::filesystem;

std::optional<std::wstring> environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size <= 1) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::optional<std::string> read_whole(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// Makes the file `target` hold `bytes` unless it does already. Anything but a file at `target`
// (a folder the user made) is left alone.
void bring(const std::string& bytes, const fs::path& target) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec)) && !fs::is_regular_file(target, ec)) return;
    if (read_whole(target) == bytes) return;
    brivatag::_gravar_atomico(utf8(target.wstring()), bytes);
}

// Every file below the folder `from` into the folder `to`, subfolders included.
void bring_tree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (it->is_directory(ec))
            fs::create_directories(target, ec);
        else if (const auto bytes = read_whole(it->path()))
            bring(*bytes, target);
    }
}

// The address that IT set for the machine; none when the value is missing or empty.
std::optional<std::string> machine_address() {
    wchar_t value[4096];
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Brivatag", L"ConfigUrl",
                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, value,
                     &size) != ERROR_SUCCESS ||
        value[0] == L'\0')
        return std::nullopt;
    return utf8(value) + "\r\n";
}

fs::path own_folder() {
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 32768);
    return fs::path(std::wstring(buffer, n)).parent_path();
}

// The command line after the program's own name, to pass on as it was given.
std::wstring arguments() {
    const wchar_t* p = GetCommandLineW();
    bool quoted = false;
    for (; *p && (quoted || (*p != L' ' && *p != L'\t')); ++p)
        if (*p == L'"') quoted = !quoted;
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::optional<std::wstring> home = environment(L"BA_HOME");
    if (!home) {
        const std::optional<std::wstring> local = environment(L"LOCALAPPDATA");
        if (!local) return 1;
        home = *local + L"\\Brivatag";
        SetEnvironmentVariableW(L"BA_HOME", home->c_str());
    }
    const fs::path data = *home;
    std::error_code ec;
    fs::create_directories(data, ec);
    if (const std::optional<std::wstring> shared = environment(L"ProgramData")) {
        const fs::path machine = fs::path(*shared) / L"Brivatag";
        for (const wchar_t* name : {L"config_url.txt", L"lista.json"})
            if (const auto bytes = read_whole(machine / name)) bring(*bytes, data / name);
        if (fs::is_directory(machine / L"fotos", ec)) {
            fs::create_directories(data / L"fotos", ec);
            bring_tree(machine / L"fotos", data / L"fotos");
        }
    }
    if (const auto address = machine_address()) bring(*address, data / L"config_url.txt");

    const fs::path program = own_folder() / L"brivatag.exe";
    std::wstring command = L"\"" + program.wstring() + L"\" " + arguments();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return 1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

// Reads what Windows reads from an executable's resources, as Explorer and the taskbar do, and
// prints it one item a line (UTF-8): the version texts, the images of the first icon group with
// a hash of each, and the manifest on one line.
//   brivatag_resource_probe.exe <file.exe>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// With n left at -1 the text runs to its terminating zero, which the API counts in size; that is
// why one character is dropped at the end. A failed conversion yields an empty string.
std::string utf8(const wchar_t* s, int n = -1) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, s, n, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, n, out.data(), size, nullptr, nullptr);
    if (n < 0 && !out.empty()) out.pop_back();  // the terminating zero
    return out;
}

void print_versions(const wchar_t* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    std::vector<unsigned char> info(size);
    // A file without version information prints nothing here, and the other items are still tried.
    if (size == 0 || !GetFileVersionInfoW(file, 0, size, info.data())) return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    // VerQueryValueW hands back pointers into info, so the buffer has to outlive every value read
    // below.
    if (VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) && fixed)
        std::printf("fixed=%d.%d.%d.%d\n", HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                    LOWORD(fixed->dwFileVersionLS));
    WORD* translation = nullptr;
    // One translation is two WORDs, language then code page, hence the minimum of 4 bytes. Only
    // the first pair is used: 0x0409 and 0x04b0 give the path
    // \StringFileInfo\040904b0\ProductName.
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &len) ||
        len < 4)
        return;
    for (const wchar_t* key : {L"ProductName", L"FileDescription", L"FileVersion",
                               L"ProductVersion", L"CompanyName", L"OriginalFilename"}) {
        wchar_t path[128];
        swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1],
                 key);
        wchar_t* value = nullptr;
        if (VerQueryValueW(info.data(), path, reinterpret_cast<void**>(&value), &len) && value)
            std::printf("%s=%s\n", utf8(key).c_str(), utf8(value).c_str());
    }
}

#pragma pack(push, 2)
// The packing of 2 matters: an entry is 14 bytes in the resource, while default alignment would
// pad it to 16 and shift every entry after the first.
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
// The entries start at byte 6; the array of one stands for as many as count says.
struct GroupHeader {
    WORD reserved, type, count;
    GroupEntry entries[1];
};
#pragma pack(pop)

// Returns a copy, so the bytes do not depend on the module staying loaded. A resource that is not
// found comes back empty.
std::vector<unsigned char> resource(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* data = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    if (!data) return {};
    return {data, data + SizeofResource(module, found)};
}

// 32-bit FNV-1a, wrapping on overflow. Empty input hashes to 811c9dc5, which is therefore what a
// missing image prints.
std::uint32_t fnv1a(const std::vector<unsigned char>& bytes) {
    std::uint32_t h = 2166136261u;
    for (unsigned char b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

void print_icons(HMODULE module) {
    std::wstring first;
    EnumResourceNamesW(
        module, MAKEINTRESOURCEW(14),  // RT_GROUP_ICON
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) -> BOOL {
            // A numeric name is kept as "#" and its number, such as "#101", a form FindResourceW
            // accepts, so one string serves both kinds.
            auto* s = reinterpret_cast<std::wstring*>(out);
            *s = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                      : std::wstring(name);
            return FALSE;  // the first group is the one Explorer shows
        },
        reinterpret_cast<LONG_PTR>(&first));
    if (first.empty()) return;
    const auto group = resource(module, first.c_str(), MAKEINTRESOURCEW(14));
    if (group.size() < 6) return;
    const auto* header = reinterpret_cast<const GroupHeader*>(group.data());
    std::printf("icon_group=%s\n", utf8(first.c_str()).c_str());
    // The size check keeps a count larger than the data from reading past it: 34 bytes hold two
    // entries (6 + 2 * 14), whatever count says.
    for (WORD i = 0; i < header->count && 6 + (i + 1) * sizeof(GroupEntry) <= group.size(); ++i) {
        const GroupEntry& e = header->entries[i];
        const auto image = resource(module, MAKEINTRESOURCEW(e.id), MAKEINTRESOURCEW(3));
        // A size byte of 0 means 256, which does not fit in a byte.
        std::printf("icon=%dx%d %u bits %08x\n", e.width ? e.width : 256, e.height ? e.height : 256,
                    e.bits, fnv1a(image));
    }
}

// Without a manifest the line is still printed, with nothing after the equals sign.
void print_manifest(HMODULE module) {
    auto text = resource(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    for (auto& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    std::printf("manifest=%s\n", std::string(text.begin(), text.end()).c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    print_versions(argv[1]);
    // Mapped as data, the program's own code does not run.
    HMODULE module =
        LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return 1;
    print_icons(module);
    print_manifest(module);
    FreeLibrary(module);
    return 0;
}

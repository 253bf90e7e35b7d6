// Private fonts: a brand font file registers for this process and its family then resolves.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/win32/win32_interno.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

// The fonts are copied beside the test executable by the build.
fs::path pasta_do_teste() {
    wchar_t caminho[MAX_PATH] = {};
    // A null module means the running executable, so the fonts are found whatever the working
    // directory is.
    GetModuleFileNameW(nullptr, caminho, MAX_PATH);
    return fs::path(caminho).parent_path();
}

// Goes through the wide form because `path::string()` uses the narrow native encoding, which on
// Windows need not be UTF-8.
std::string utf8(const fs::path& p) {
    return win32::para_utf8(p.wstring());
}

// GDI calls the callback only for fonts that match the name, so a single call is enough to prove
// the family is there. `achou` stays false when there is no match.
bool familia_existe(const wchar_t* familia) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copies at most 31 characters; the zeroed `lf` keeps the last slot as the terminator.
    wcsncpy(lf.lfFaceName, familia, LF_FACESIZE - 1);
    HDC dc = GetDC(nullptr);
    bool achou = false;
    EnumFontFamiliesExW(
        dc, &lf,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM achou) -> int {
            *reinterpret_cast<bool*>(achou) = true;
            // Zero stops the enumeration at the first match.
            return 0;
        },
        reinterpret_cast<LPARAM>(&achou), 0);
    ReleaseDC(nullptr, dc);
    return achou;
}

// `CreateFontW` succeeds even for an unknown family, because GDI substitutes another font on
// selection. Asking the device context which face it really holds exposes such a substitution.
std::wstring face_resolvida(const wchar_t* familia) {
    HFONT fonte = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH, familia);
    HDC dc = GetDC(nullptr);
    HGDIOBJ antes = SelectObject(dc, fonte);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    // The font has to leave the device context before `DeleteObject`, which must not be given a
    // selected font.
    SelectObject(dc, antes);
    ReleaseDC(nullptr, dc);
    DeleteObject(fonte);
    return face;
}

TEST(FontePrivada, RegisteredFamilyResolves) {
    ASSERT_FALSE(familia_existe(L"BrivaTag Text")) << "known before registering: proves nothing";
    ASSERT_TRUE(registrar_fonte_privada(utf8(pasta_do_teste() / "fonts" / "BrivaTagText.ttf")));
    EXPECT_TRUE(familia_existe(L"BrivaTag Text"));
    EXPECT_EQ(face_resolvida(L"BrivaTag Text"), L"BrivaTag Text");
}

TEST(FontePrivada, PathOutsideAsciiWorks) {
    const fs::path pasta = fs::temp_directory_path() / L"brivatag fontes a\u00e7\u00e3o";
    fs::create_directories(pasta);
    // Overwriting lets a copy left by an earlier run stay without making `copy_file` throw.
    fs::copy_file(pasta_do_teste() / "fonts" / "BrivaTagSemi.ttf", pasta / "BrivaTagSemi.ttf",
                  fs::copy_options::overwrite_existing);
    EXPECT_TRUE(registrar_fonte_privada(utf8(pasta / "BrivaTagSemi.ttf")));
    EXPECT_TRUE(familia_existe(L"BrivaTag Semi"));
    // With an error code, a file that can't be removed, perhaps because the font is still
    // registered, doesn't fail the test.
    std::error_code ignorado;
    fs::remove_all(pasta, ignorado);
}

TEST(FontePrivada, RefusedFiles) {
    EXPECT_FALSE(registrar_fonte_privada(utf8(pasta_do_teste() / "fonts" / "nao-existe.ttf")));
    EXPECT_FALSE(registrar_fonte_privada(utf8(pasta_do_teste() / "fonts" / "README.md")));
    EXPECT_FALSE(registrar_fonte_privada(""));
}

}  // namespace
}  // namespace brivatag

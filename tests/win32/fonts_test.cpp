// Private fonts: a brand font file registers for this process and its family then resolves.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/win32/utf16.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

// The fonts are copied beside the test executable by the build.
fs::path test_folder() {
    wchar_t path[MAX_PATH] = {};
    // Anchors the font paths to the executable's own folder, not to the current directory.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

std::string utf8(const fs::path& p) {
    return win32::to_utf8(p.wstring());
}

bool family_exists(const wchar_t* family) {
    LOGFONTW lf{};
    // With this character set and a face name, GDI lists the family in every character set it
    // supports, so the search isn't tied to one of them.
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, family, LF_FACESIZE - 1);
    HDC dc = GetDC(nullptr);
    bool found = false;
    // The address of `found` travels through the LPARAM, since a lambda used as a C callback can't
    // capture it.
    EnumFontFamiliesExW(
        dc, &lf,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM flag) -> int {
            *reinterpret_cast<bool*>(flag) = true;
            // One match settles the answer, so the enumeration ends here.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// Returns the face GDI actually selected, which differs from `family` when the font mapper had to
// fall back to another font.
std::wstring resolved_face(const wchar_t* family) {
    // A negative height asks for a character height of 16 units, without internal leading; the
    // name check doesn't depend on it.
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, family);
    HDC dc = GetDC(nullptr);
    HGDIOBJ before = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    // Restoring the earlier font frees `font` for deletion and hands the shared screen context
    // back as it was.
    SelectObject(dc, before);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return face;
}

TEST(PrivateFont, RegisteredFamilyResolves) {
    ASSERT_FALSE(family_exists(L"BrivaTag Text")) << "known before registering: proves nothing";
    ASSERT_TRUE(register_private_font(utf8(test_folder() / "fonts" / "BrivaTagText.ttf")));
    EXPECT_TRUE(family_exists(L"BrivaTag Text"));
    EXPECT_EQ(resolved_face(L"BrivaTag Text"), L"BrivaTag Text");
}

TEST(PrivateFont, PathOutsideAsciiWorks) {
    // The two accented letters take two bytes each in UTF-8, so a path read in another code page
    // would name a different folder.
    const fs::path folder = fs::temp_directory_path() / L"brivatag fonts a\u00e7\u00e3o";
    fs::create_directories(folder);
    fs::copy_file(test_folder() / "fonts" / "BrivaTagSemi.ttf", folder / "BrivaTagSemi.ttf",
                  fs::copy_options::overwrite_existing);
    EXPECT_TRUE(register_private_font(utf8(folder / "BrivaTagSemi.ttf")));
    EXPECT_TRUE(family_exists(L"BrivaTag Semi"));
    std::error_code ignored;
    // Clean-up is best effort: the error code overload reports a failure there instead of
    // throwing.
    fs::remove_all(folder, ignored);
}

TEST(PrivateFont, RefusedFiles) {
    EXPECT_FALSE(register_private_font(utf8(test_folder() / "fonts" / "missing.ttf")));
    EXPECT_FALSE(register_private_font(utf8(test_folder() / "fonts" / "README.md")));
    EXPECT_FALSE(register_private_font(""));
}

}  // namespace
}  // namespace brivatag

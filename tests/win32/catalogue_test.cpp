// The catalogue's file reading on Windows: a data folder whose name is not ASCII, a file with
// CRLF line ends, as an editor on a checkout would save it.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <filesystem>
#include <fstream>

#include "catalogue/local_file.h"
#include "catalogue/normalise.h"
#include "disk/path.h"
#include "platform/platform.h"
#include "platform/win32/utf16.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

TEST(CatalogueOnWindows, ListInAFolderWithAccentsAndCrlf) {
    const fs::path folder = fs::temp_directory_path() / L"brivatag data a\u00e7\u00e3o";
    fs::create_directories(folder);
    {
        std::ofstream f(folder / "lista.json", std::ios::binary);
        f << "{\r\n  \"produtos\": [\r\n    {\"codbarras\": \"7891000100103\", "
             "\"nome\": \"P\xC3\xA3o de a\xC3\xA7\xC3\xBA"
             "car\"}\r\n  ]\r\n}\r\n";
    }
    std::string error;
    const auto doc = _ler_local(win32::to_utf8((folder / "lista.json").wstring()), &error);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ASSERT_TRUE(doc) << error;
    const Config c = normalise(*doc);
    const Produto* p = c.produtos.lookup("7891000100103");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get("nome")->text(),
              "P\xC3\xA3o de a\xC3\xA7\xC3\xBA"
              "car");
}

TEST(CatalogueOnWindows, PathsJoinWithTheSystemsSeparator) {
    EXPECT_EQ(join_path("C:\\data", "lista.json"), "C:\\data\\lista.json");
    EXPECT_EQ(join_path("C:\\data\\", "lista.json"), "C:\\data\\lista.json");
    EXPECT_EQ(join_path("C:/data/", "lista.json"), "C:/data/lista.json");
}

}  // namespace
}  // namespace brivatag

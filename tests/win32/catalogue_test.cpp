// The catalogue's file reading on Windows: a data folder whose name is not ASCII, a file with
// CRLF line ends, as an editor on a checkout would save it.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <filesystem>
#include <fstream>

#include "catalogue/document.h"
#include "platform/win32/win32_internal.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

TEST(CatalogueOnWindows, ListaInAFolderWithAccentsAndCrlf) {
    const fs::path pasta = fs::temp_directory_path() / L"brivatag dados a\u00e7\u00e3o";
    fs::create_directories(pasta);
    {
        std::ofstream f(pasta / "lista.json", std::ios::binary);
        f << "{\r\n  \"produtos\": [\r\n    {\"codbarras\": \"7891000100103\", "
             "\"nome\": \"P\xC3\xA3o de a\xC3\xA7\xC3\xBA"
             "car\"}\r\n  ]\r\n}\r\n";
    }
    std::string error;
    const auto doc = _ler_local(win32::to_utf8((pasta / "lista.json").wstring()), &error);
    std::error_code ignored;
    fs::remove_all(pasta, ignored);
    ASSERT_TRUE(doc) << error;
    const Config c = normalise(*doc);
    const Produto* p = c.produtos.lookup("7891000100103");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get("nome")->text(),
              "P\xC3\xA3o de a\xC3\xA7\xC3\xBA"
              "car");
}

}  // namespace
}  // namespace brivatag

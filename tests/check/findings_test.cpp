// Every rule of the document's findings, one row each: a document that breaks it, and the line a
// person is told. The card's rules come from the panel drawing the product on every screen.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <set>

#include "check/document_findings.h"
#include "check/findings_text.h"
#include "json/io.h"
#include "tests/panel/panel_support.h"

namespace brivatag {
namespace {

const std::string EXAMPLES = std::string(BRIVATAG_SOURCE_DIR) + "/examples";

Json J(const std::string& text) {
    std::string error;
    std::optional<Json> v = read_json(text, &error);
    EXPECT_TRUE(v) << error << "\n" << text;
    return v ? *v : Json();
}

// A document of one product: a clean one with `extra` members after its own (a later member of
// the same key wins), under a document with `top` members.
std::string product(const std::string& extra, const std::string& top = "") {
    return R"({)" + top +
           R"("produtos": [{"codbarras": "7891000100103", "nome": "Cafe",)"
           R"( "preco": "R$ 17,90", "codadd": "7891000055120")" +
           (extra.empty() ? "" : ", " + extra) + "}]}";
}

// An embedded PNG of `w` x `h`, far larger than any card shows it.
std::string big_photo(int w = 1600, int h = 1200) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return "data:image/png;base64," + bytes.toBase64().toStdString();
}

const std::string LONG_NAME =
    "Biscoito Recheado Sabor Chocolate com Morango Pacote 140 g Edicao Especial de Verao";
const std::string LONG_MESSAGE =
    "Leve junto o leite integral e ganhe um copo na compra de dois pacotes de biscoito recheado "
    "sabor morango ou chocolate, valido ate o fim do mes em todas as lojas participantes.";

struct Row {
    Rule rule;
    std::string document;
    std::string text;  // the whole line, after "<label>: "
};

TEST(Findings, EachRuleFindsItsMistakeAndSaysSo) {
    test::qt_app();
    test::load_brand_fonts();
    const std::string P = R"(product "7891000100103" (entry 1): )";
    const std::string every_screen =
        "1920x1080, 1366x768, 1280x1024, 1024x768, 800x600 and 1920x1080 at 150% screens";
    const Row rows[] = {
        {Rule::SwitchIsText, product("", R"("som": "nao", )"),
         R"(som: "nao" is a text, not true or false: read as on)"},
        {Rule::SecondsUnreadable, product("", R"("segundos_popup": "7,5", )"),
         R"(segundos_popup: "7,5" cannot be read as seconds (a decimal comma? write 7.5): 6 s is used)"},
        {Rule::SecondsOutOfRange, product("", R"("segundos_popup": 500, )"),
         "segundos_popup: 500 is out of range (1 to 120 s): 120 s is used"},
        {Rule::ProdutosNotList, R"({"produtos": {}})", "produtos is not a list: no products"},
        {Rule::UnknownKey, product("", R"("segundos": 5, )"),
         R"(unknown key "segundos" is ignored: write "segundos_popup")"},
        {Rule::EntryNotObject, R"({"produtos": [7]})",
         "produtos entry 1 is not an object: passed over"},
        {Rule::EntryWithoutCode, R"({"produtos": [{"nome": "Cafe"}]})",
         "produtos entry 1 has no codbarras: passed over"},
        {Rule::CodeIsDecimal, product(R"("codbarras": 7891.5)"),
         R"(product "7891.5" (entry 1): codbarras is written as a decimal number, which no scan gives: write the code as a text)"},
        {Rule::CodeNotScannable, product(R"("codbarras": "789-10")"),
         R"(product "789-10" (entry 1): codbarras can never be scanned: a scan gives at least 6 characters, only letters and digits)"},
        {Rule::EntryUnknownKey, product(R"("Nome": "Cafe")"),
         P + R"(unknown key "Nome" is ignored: write "nome")"},
        {Rule::DuplicateCode,
         R"({"produtos": [)"
         R"({"codbarras": "7891000100103", "nome": "A", "preco": "R$ 1,00"},)"
         R"({"codbarras": "7891000100103", "nome": "B", "preco": "R$ 2,00"}]})",
         R"(product "7891000100103": codbarras appears in entries 1 and 2: entry 2 is used, in the place of entry 1)"},
        {Rule::CompanionEmpty, product(R"("codadd": " ")"),
         P + "codadd is empty: the card has no add button"},
        {Rule::CompanionInvisible, product(R"("codadd": "78910\u00AD00")"),
         P + R"(codadd "78910\u00AD00" holds an invisible format character (U+00AD SOFT HYPHEN): the card has no add button)"},
        {Rule::CompanionNotScannable, product(R"("codadd": "12")"),
         P + R"(codadd "12" is not a code a scanner gives (at least 6 characters, only letters and digits))"},
        {Rule::PhotoDataProblem, product(R"("foto_data": "data:image/png;base64,@@@")"),
         P + "foto_data holds data that is not base64"},
        {Rule::PhotoFileProblem, product(R"("foto": "../cafe.png")"),
         P + R"(foto "../cafe.png" names a place outside fotos/)"},
        {Rule::PhotoOversized, product(R"("foto_data": ")" + big_photo() + R"(")"), ""},
        // A 12-megapixel PNG takes hundreds of milliseconds to decode, far above a frame.
        {Rule::PhotoSlowToDecode, product(R"("foto_data": ")" + big_photo(4000, 3000) + R"(")"),
         ""},
        {Rule::CodeIsNumber, product(R"("codadd": 28400090858)"),
         P + "codadd is written as the number 28400090858, which lost its leading zero: the code "
             R"(is 028400090858; write "028400090858", in quotes)"},
        {Rule::WrongCheckDigit, product(R"("codadd": "7891000055121")"),
         P + R"(codadd "7891000055121" is not a valid barcode: its last digit should be 0, and no scanner gives a code like this one)"},
        {Rule::NoName, product(R"("nome": " ")"), P + "has no nome: the card's headline is empty"},
        {Rule::NoPrice, product(R"("preco": null)"),
         P + "has no preco: the card and its add button show no price"},
        {Rule::PriceNotText, product(R"("preco": 17.9)"),
         P + R"(preco 17.9 is not a text: the card shows it as 17.9, without a currency; write it as a text: "R$ 17,90")"},
        {Rule::CompanionIsOwnCode, product(R"("codadd": "7891000100103")"),
         P + "codadd is the product's own code: the add button adds the scanned product again"},
        {Rule::CardNameCut, product(R"("nome": ")" + LONG_NAME + " " + LONG_NAME + R"(")"),
         P + "the name does not fit whole on the 1366x768, 1024x768, 800x600 and 1920x1080 at "
             R"(150% screens: it is cut and ends with "…")"},
        {Rule::CardPriceCut, product(R"("preco": "R$ 299,90 a vista ou 3x de R$ 99,97 sem juros")"),
         P + "the price does not fit on its line on the " + every_screen +
             R"(: it is cut and ends with "…")"},
        {Rule::CardMessageCut,
         product(R"("mensagem": ")" + LONG_MESSAGE + " " + LONG_MESSAGE + R"(")"),
         P + "the message does not fit whole on the 1366x768, 1024x768, 800x600 and 1920x1080 at "
             R"(150% screens: it is cut and ends with "…")"},
        {Rule::CardButtonPriceCut, product(R"x("preco": "R$ 1.299,90 (a vista) ou 3x")x"),
         P + R"(the price after "+  ADICIONAR A VENDA" does not fit on the add button on the )"
             "1366x768, 1280x1024, 1024x768, 800x600 and 1920x1080 at 150% screens: it is cut "
             R"(and ends with "…")"},
        {Rule::CardPhotoShrunk,
         product(R"("foto": "cafe.png", "mensagem": ")" + LONG_MESSAGE + R"(")"),
         P + "the photo is shown smaller than its box on the 1366x768, 1024x768 and 1920x1080 at "
             "150% screens, to leave room for the name and the message"},
        {Rule::CardPhotoLeftOut,
         product(R"("foto": "cafe.png", "nome": ")" + LONG_NAME + R"(", "mensagem": ")" +
                 LONG_MESSAGE + R"(")"),
         P + "the photo is left out on the 1366x768, 1024x768, 800x600 and 1920x1080 at 150% "
             "screens, to leave room for the name and the message: shorten them"},
    };
    std::set<Rule> tried;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.document.substr(0, 300));
        tried.insert(row.rule);
        const std::vector<Finding> findings = document_findings(J(row.document), EXAMPLES);
        const Finding* found = nullptr;
        for (const Finding& f : findings)
            if (f.rule == row.rule) found = &f;
        EXPECT_NE(found, nullptr);
        if (!found) continue;
        if (row.rule == Rule::PhotoSlowToDecode) {
            // Its time is the machine's: only the pixels and the size to save at are fixed.
            const std::string text = finding_text(*found);
            EXPECT_TRUE(text.starts_with(P + "its photo (foto_data, 4000x3000 pixels, ")) << text;
            EXPECT_TRUE(
                text.ends_with(" ms to decode each time the card is shown, and the card "
                               "comes that much later: save it at 342x257 pixels, the "
                               "most the card shows"))
                << text;
        } else if (row.rule == Rule::PhotoOversized) {
            // Its sizes are the encoder's: only the pixels are fixed.
            EXPECT_TRUE(finding_text(*found).starts_with(P + "foto_data is 1600x1200 pixels, "))
                << finding_text(*found);
        } else {
            EXPECT_EQ(finding_text(*found), row.text);
        }
    }
    EXPECT_EQ(tried.size(), static_cast<std::size_t>(Rule::CardPhotoLeftOut) + 1);
}

// A photo the card refuses says which limit it met, for a file and for embedded data alike (the
// panel's own tests show which image meets which limit).
TEST(Findings, ARefusedPhotoSaysWhichLimitItMet) {
    const std::string P = R"(product "7891000100103" (entry 1): )";
    const struct {
        PhotoProblem why;
        std::string text;
    } cases[] = {
        {PhotoProblem::TooManyPixels,
         "claims more than 200 megapixels, more than a product photo can have: the card shows no "
         "photo"},
        {PhotoProblem::Progressive,
         "is a progressive JPEG of more than 20 megapixels, which would take too much memory to "
         "decode: the card shows no photo (save it as a baseline JPEG, or smaller)"},
        {PhotoProblem::DecodeTooLarge,
         "would take more than 256 MiB decoded whole (GIF, PPM, PGM and 16-bit PNG are decoded "
         "whole): the card shows no photo (save it as an 8-bit PNG or a JPEG, or smaller)"},
        {PhotoProblem::TooLarge, "is over the size cap of 64 MiB: the card shows no photo"},
    };
    for (const auto& c : cases) {
        Finding f;
        f.entry = 1;
        f.code = "7891000100103";
        f.photo = c.why;
        f.rule = Rule::PhotoFileProblem;
        f.value = Json::string("camera.jpg");
        EXPECT_EQ(finding_text(f), P + R"(foto "camera.jpg" )" + c.text);
        f.rule = Rule::PhotoDataProblem;
        EXPECT_EQ(finding_text(f), P + "foto_data " + c.text);
    }
}

// The mistakes come one to a product: a clean product, with its photo, says nothing.
TEST(Findings, ACleanProductSaysNothing) {
    test::qt_app();
    test::load_brand_fonts();
    EXPECT_TRUE(document_findings(J(product("")), EXAMPLES).empty());
    EXPECT_TRUE(document_findings(J(R"({"produtos": [{"codbarras": "0028400090858", "nome": "A",)"
                                    R"( "preco": "R$ 1,00", "codadd": "028400090858"}]})"),
                                  EXAMPLES)
                    .empty());
}

}  // namespace
}  // namespace brivatag

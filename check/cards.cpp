// `--cards`: the catalogue chosen as the program chooses it, drawn once per card and screen.

#include "check/cards.h"

#include <QDir>
#include <QFile>
#include <ostream>

#include "catalogue/local_file.h"
#include "catalogue/normalise.h"
#include "catalogue/sources.h"
#include "check/check.h"
#include "check/contact_sheet.h"
#include "check/document_findings.h"
#include "check/findings_text.h"
#include "check/printable.h"
#include "cloud/fetch.h"
#include "disk/path.h"

namespace brivatag {

namespace {

struct DrawnDocument {
    std::string title;  // where it came from
    Json document;
    std::string base_dir;  // fotos/ lies in it
    std::string problem;   // why there is none, when the file cannot be used
};

DrawnDocument draft(const std::string& file) {
    DrawnDocument c{"draft " + printable(file, 400), Json::object({}), folder_of(file), {}};
    LocalRead read;
    const std::optional<Json> document = _ler_local(file, true, read);
    if (!document)
        c.problem =
            "the draft cannot be used: " +
            (read.reason.empty() ? std::string("it is missing or not a file") : read.reason);
    else if (!document->is_object())
        c.problem = "the draft is not a JSON object";
    else
        c.document = *document;
    return c;
}

// The program's own choice, without writing the cache.
DrawnDocument in_use(const StartupSettings& m) {
    Sources sources;
    sources.cloud = [&m] { return fetch_document(m.CONFIG_URL); };
    sources.cache_file = m.CACHE_FILE;
    sources.lista_file = m.LISTA_FILE;
    const ChosenDocument chosen = choose_document(sources, true);
    const char* names[] = {"no source: an empty catalogue", "the service's document",
                           "config_cache.json", "lista.json"};
    DrawnDocument c{names[static_cast<int>(chosen.source)], chosen.document, m.BASE_DIR, {}};
    if (!c.document.is_object()) c.document = Json::object({});
    return c;
}

bool write_file(const QString& path, const std::string& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

}  // namespace

int run_cards(const StartupSettings& values, const std::string& dir, const std::string* file,
              std::ostream& out) {
    const DrawnDocument c = file ? draft(*file) : in_use(values);
    const QString folder = QString::fromStdString(dir);
    if (!QDir().mkpath(folder)) {
        out << "error: " << printable(dir, 400) << " cannot be made: no card is written\n";
        return CHECK_NO_PRODUCTS;
    }
    DocumentReport report;
    const Config config = normalise(c.document, &report);
    std::vector<std::string> failed;
    const QDir to(folder);
    const std::vector<PreviewCard> cards =
        preview_cards(config, report.used_entries, c.base_dir, true,
                      [&](const PreviewCard& card, std::size_t screen, const QImage& picture) {
                          const std::string name = card_picture_name(card, screen);
                          if (!picture.save(to.filePath(QString::fromStdString(name)), "PNG"))
                              failed.push_back(name);
                      });
    const std::vector<Finding> findings = document_findings(c.document, c.base_dir, &cards);
    const std::string sheet = contact_sheet(c.title, cards, findings);
    if (!write_file(to.filePath("index.html"), sheet)) failed.push_back("index.html");

    out << "cards: " << c.title << ": " << cards.size() << " cards on " << card_screens().size()
        << " screens, in " << printable(dir, 400) << " (index.html)\n";
    ReportLines lines;
    if (!c.problem.empty()) lines.warnings.push_back(c.problem);
    for (const std::string& name : failed)
        lines.warnings.push_back(printable(dir, 400) + ": " + name + " cannot be written");
    lines.add(findings_lines("cards", findings));
    return verdict(lines, config.produtos.size(), out);
}

}  // namespace brivatag

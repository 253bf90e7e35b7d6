// Where the configuration service is: the built-in base, config_url.txt, the endpoint.

#include <QUrl>
#include <QUtf8StringView>

#include "catalogue/local_file.h"
#include "catalogue/text_form.h"
#include "cloud/endpoint.h"
#include "disk/path.h"
#include "disk/read_capped.h"
#include "text/encoding.h"

namespace brivatag {

// Set by the build (BRIVATAG_CONFIG_BASE), so the address lives in one place.
const char* const DEFAULT_CONFIG_BASE = BRIVATAG_CONFIG_BASE;

namespace {
constexpr const char* ENDPOINT = "/api/config";
}

bool names_a_service(const std::string& config_base) {
    // QUrl gives the host in lower case; a fully qualified name may end with a dot.
    QString host = QUrl(QString::fromStdString(config_base)).host();
    if (host.endsWith('.')) host.chop(1);
    return host != "invalid" && !host.endsWith(".invalid");
}

ConfigBaseSource explain_config_base(const std::string& base_dir) {
    ConfigBaseSource out;
    out.base = DEFAULT_CONFIG_BASE;
    try {
        // Read no further than the documents' cap: a huge file is no address.
        FileBuffer data(0);
        ReadFailure why = ReadFailure::None;
        const auto size = read_capped(path_from_utf8(base_dir) / "config_url.txt", data,
                                      MAX_DOCUMENT_BYTES, &why);
        if (!size) {
            out.file_unused = why == ReadFailure::Missing    ? "is missing"
                              : why == ReadFailure::NotAFile ? "is not a file"
                              : why == ReadFailure::TooLarge ? "is too large"
                                                             : "cannot be read";
            return out;
        }
        std::string_view text(data.data(), *size);
        if (const char* encoding = utf16_encoding(text)) {
            out.file_unused = std::string("saved as ") + encoding + "; save it as UTF-8";
            return out;
        }
        out.had_bom = skip_bom(text);
        if (!QUtf8StringView(text).isValidUtf8()) {
            out.file_unused = "is not UTF-8 text";
            return out;
        }
        std::string base = trim(text);
        if (base.empty()) {
            out.file_unused = "is empty";
            return out;
        }
        // Only slashes leave an empty base: every fetch then fails, which is what was asked for.
        base.erase(base.find_last_not_of('/') + 1);
        out.base = std::move(base);
        out.from_file = true;
    } catch (...) {
        // A file that fails to read (an I/O error, no memory) leaves the built-in base.
        out.file_unused = "cannot be read";
    }
    return out;
}

std::string resolve_config_base(const std::string& base_dir) {
    return explain_config_base(base_dir).base;
}

std::string config_url_for(const std::string& config_base) {
    return config_base + ENDPOINT;
}

bool repeats_endpoint(const std::string& config_base) {
    const QString path = QUrl(QString::fromStdString(config_base)).path();
    return path.endsWith(QLatin1String(ENDPOINT));
}

}  // namespace brivatag

// `--check`: the version, the data folder, the service, each local source, the source in use and
// its settings, then one line per problem and a verdict.

#include "check/check.h"

#include <QDateTime>
#include <QFileInfo>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>

#include "catalogue/local_file.h"
#include "catalogue/normalise.h"
#include "catalogue/sources.h"
#include "check/document_findings.h"
#include "check/printable.h"
#include "cloud/endpoint.h"
#include "cloud/fetch.h"
#include "disk/atomic_write.h"
#include "disk/path.h"
#include "disk/regular_file.h"
#include "generated/version.h"
#include "json/io.h"
#include "platform/platform.h"
#include "text/amounts.h"

namespace brivatag {

namespace {

const char* on_off(bool on) {
    return on ? "on" : "off";
}

std::size_t product_count(const Json& document) {
    return normalise(document).produtos.size();
}

std::string products_text(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " product" : " products");
}

namespace fs = std::filesystem;

// What stands at a name that should be a file, in a few words.
std::string kind_at(const fs::path& p) {
    std::error_code ec;
    switch (fs::symlink_status(p, ec).type()) {
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::symlink:
            return "a link";
        case fs::file_type::block:
        case fs::file_type::character:
            return "a device";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::regular:
            return "a file that this user cannot open";
        default:
            return "not a file";
    }
}

const char* address_problem_text(AddressProblem p) {
    switch (p) {
        case AddressProblem::LineBreak:
            return "config_url.txt holds more than one line; write the one address alone";
        case AddressProblem::Quoted:
            return "it is in quotes; write the address without them";
        case AddressProblem::NoScheme:
            return "it does not begin with https:// (or http://)";
        case AddressProblem::NotWeb:
            return "only https:// and http:// addresses are fetched";
        default:
            return "it is not a web address (a blank or a character a name cannot hold?)";
    }
}

// The process id that the lock's holder wrote into the lock file; empty when there is none.
std::string holder_process(const std::string& lock_file) {
    RegularFile f(path_from_utf8(lock_file), RegularFile::Purpose::LockProbing);
    char text[32];
    const long long n = f.ok() ? f.read(text, sizeof text) : -1;
    std::string pid;
    for (long long i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pid += text[i];
    return pid;
}

// When the cache was written: the program writes it at each accepted fetch, and renews its time
// when the fetch brings the same document.
std::string written_when(const std::string& path) {
    const QDateTime at = QFileInfo(QString::fromStdString(path)).lastModified().toUTC();
    if (!at.isValid()) return {};
    const qint64 minutes = at.secsTo(QDateTime::currentDateTimeUtc()) / 60;
    std::string ago;
    if (minutes < 0)
        ago = "in the future: the checkout's clock?";
    else if (minutes < 120)
        ago = std::to_string(minutes) + (minutes == 1 ? " minute ago" : " minutes ago");
    else if (minutes < 48 * 60)
        ago = std::to_string(minutes / 60) + " hours ago";
    else
        ago = std::to_string(minutes / (24 * 60)) + " days ago";
    return ", written " + at.toString("yyyy-MM-dd HH:mm").toStdString() + " UTC (" + ago +
           ", at the last accepted fetch)";
}

struct Check {
    const StartupSettings& m;
    std::ostream& out;
    ReportLines lines;  // the warnings and the notes, each line escaped
    bool folder_writable = false;

    // Every line goes through the one escaping rule, whatever it holds.
    void say(const std::string& line) { out << printable(line, std::string::npos) << '\n'; }
    void warn(const std::string& line) {
        lines.warnings.push_back(printable(line, std::string::npos));
    }

    void data_folder(CheckFacts facts) {
        say("data folder: " + printable(m.BASE_DIR, 400) +
            (facts.ba_home_set ? " (from BA_HOME)"
                               : " (the program's own folder: BA_HOME is not set)"));
        // A second copy started on this folder ends at once ("already running").
        const std::string holder = holder_process(m.LOCK_FILE);
        say(facts.another_running
                ? "running: yes: " +
                      (holder.empty() ? std::string("another process") : "process " + holder) +
                      " holds this data folder's lock, as a running Brivatag does"
                : "running: no Brivatag holds this data folder's lock");
        // One copy per session too, from whatever folder: a start would end at once.
        switch (probe_session_lock()) {
            case InstanceLock::Taken:
                say("session: a Brivatag runs in this session: a start here ends at once");
                break;
            case InstanceLock::Held:
                say("session: no Brivatag runs in this session");
                break;
            case InstanceLock::Unavailable:
                say("session: cannot be told here (no display named)");
                break;
        }
        if (wayland_session())
            warn(graphical_session_missing()
                     ? std::string("session: Wayland without an X11 display: the program cannot "
                                   "watch the keyboard here and does not start; ") +
                           X11_SESSION_HOWTO
                     : std::string("session: Wayland: through XWayland the program sees only the "
                                   "keys typed into X11 programs, so a scan into any other window "
                                   "shows nothing; ") +
                           X11_SESSION_HOWTO);
        // No card shows while no screen is on: the program waits for one without a word.
        switch (screen_state()) {
            case ScreenState::On:
                say("screen: on");
                break;
            case ScreenState::Off:
                warn(
                    "screen: none is on (every output off, unplugged or switched away): no "
                    "card shows until one comes on");
                break;
            case ScreenState::Unknown:
                say("screen: cannot be told here (no display named)");
                break;
        }
        // The folder as the program's cache write meets it.
        switch (probe_atomic_write(m.CACHE_FILE, 0).obstacle) {
            case WriteObstacle::FolderMissing:
                warn("data folder: " + printable(m.BASE_DIR, 400) +
                     " is not a folder: the program runs without a cache, a list or a lock");
                return;
            case WriteObstacle::FolderReadOnly:
                warn_unwritable("it is on a read-only disk or share");
                return;
            case WriteObstacle::FolderDenied:
                warn_unwritable("this user may not make files in it: its permissions");
                return;
            default:
                folder_writable = true;
        }
    }

    void warn_unwritable(const std::string& why) {
        warn("data folder: cannot be written (" + why +
             "): the program cannot cache what it fetches, so every fetch counts as failed");
    }

    // The lock that keeps one program per folder, as the program would find it.
    void lock() {
        switch (probe_instance_lock(m.LOCK_FILE)) {
            case InstanceLock::Held:
                say("brivatag.lock: free");
                return;
            case InstanceLock::Taken:
                say("brivatag.lock: in use by another process (a Brivatag running on this "
                    "folder, or a program holding the file): a second start ends at once");
                return;
            case InstanceLock::Unavailable:
                break;
        }
        say("brivatag.lock: cannot be taken");
        std::error_code ec;
        const fs::path p = path_from_utf8(m.LOCK_FILE);
        if (!folder_writable) return;  // the folder's own warning says why
        warn("brivatag.lock: " +
             (fs::exists(fs::symlink_status(p, ec)) ? "is " + kind_at(p) : std::string("missing")) +
             ", where the lock should be: the program runs without it, and a second copy on "
             "this folder would not be stopped");
    }

    // Why the program's cache write of `bytes` would fail now; empty when it would not. The
    // folder's own obstacles are told by data_folder().
    std::string cache_unwritable(std::uint64_t bytes) const {
        const WriteProbe probe = probe_atomic_write(m.CACHE_FILE, bytes);
        const std::string name =
            std::string("config_cache.json") + (probe.at_temporary ? ".tmp" : "");
        const std::string written = "cannot be written (",
                          replaced = probe.at_temporary ? written : "cannot be replaced (";
        switch (probe.obstacle) {
            case WriteObstacle::DiskFull:
                return written + "the disk has " + size_text(probe.available) +
                       " free, the cache needs " + size_text(bytes) + ")";
            case WriteObstacle::IsFolder:
                return written + "a folder stands at " + name + ")";
            case WriteObstacle::InUse:
                return replaced + "another process holds " + name +
                       " open and does not let it be replaced: a backup, an antivirus, an "
                       "editor?)";
            case WriteObstacle::ReadOnly:
                return replaced + name + " has the read-only attribute: clear it)";
            case WriteObstacle::Denied:
                return replaced + "this user may not replace " + name + ": its permissions)";
            default:
                return {};
        }
    }

    // The service's document, when the program would accept it: fetched and cached.
    std::optional<Json> service() {
        const ConfigBaseSource base = explain_config_base(m.BASE_DIR);
        if (base.had_bom) warn("config_url.txt: begins with a byte-order mark (skipped)");
        // A build given no address has none built in: nothing is fetched until IT names one.
        if (!base.from_file && !names_a_service(base.base)) {
            say("service: none (config_url.txt " + base.file_unused + ")");
            warn("no service configured: config_url.txt " + base.file_unused +
                 ": no product list is fetched; give the service's address (the installer's "
                 "/CONFIGURL=, or /etc/brivatag/config_url.txt with the Debian package)");
            return std::nullopt;
        }
        const std::string from =
            base.from_file ? " (from config_url.txt)"
                           : " (the built-in address: config_url.txt " + base.file_unused + ")";
        if (const AddressProblem problem = address_problem(m.CONFIG_URL);
            problem != AddressProblem::None) {
            say("service: \"" + printable(m.CONFIG_BASE, 400) + "\"" + from + ": not an address");
            warn(std::string(base.from_file ? "config_url.txt" : "the built-in address") + ": \"" +
                 printable(m.CONFIG_BASE, 400) +
                 "\" is not an address: " + address_problem_text(problem) + ": every fetch fails");
            return std::nullopt;
        }
        const std::string asked = requested_address(m.CONFIG_URL);
        say("service: " + printable(asked, 400) + from);
        if (repeats_endpoint(m.CONFIG_BASE))
            warn("config_url.txt: the address " + printable(m.CONFIG_BASE, 400) +
                 " ends in /api/config, which the program adds itself: it asks " +
                 printable(asked, 400) + "; drop /api/config from config_url.txt");
        if (!base.from_file && base.file_unused != "is missing")
            warn("config_url.txt " + base.file_unused + ": the built-in address is used");
        if (m.CONFIG_BASE.find_first_of("?#") != std::string::npos)
            warn("config_url.txt: the address " + printable(m.CONFIG_BASE, 400) +
                 " holds a '?' or '#', so /api/config is not added to its path: the program "
                 "asks " +
                 printable(asked, 400));

        std::string why;
        std::optional<Json> document = fetch_document(m.CONFIG_URL, &why);
        if (!document) {
            say("fetch: failed");
            warn("service: the fetch failed: " + printable(why, 400));
            return std::nullopt;
        }
        // The program counts the fetch as failed when it cannot cache the document.
        std::string text;
        if (!cache_form(*document, text, MAX_DOCUMENT_BYTES, &why)) {
            say("fetch: a document that cannot be cached");
            warn("service: the document cannot be cached (" + why +
                 "): the program counts the fetch as failed");
            return std::nullopt;
        }
        if (!folder_writable) {
            say("fetch: a document that cannot be cached (see the data folder)");
            return std::nullopt;
        }
        if (const std::string why_not = cache_unwritable(text.size()); !why_not.empty()) {
            say("fetch: a document that cannot be cached");
            warn("config_cache.json: " + why_not + ": the program counts every fetch as failed");
            return std::nullopt;
        }
        say("fetch: a document with " + products_text(product_count(*document)));
        return document;
    }

    // One local source, as the program reads it.
    std::optional<Json> local(const std::string& path, const char* name, bool hand_written) {
        LocalRead read;
        std::optional<Json> document = _ler_local(path, hand_written, read);
        if (read.skipped_bom) warn(std::string(name) + ": begins with a byte-order mark (skipped)");
        using F = LocalRead::Failure;
        switch (read.failure) {
            case F::Missing:
                say(std::string(name) + ": missing");
                return std::nullopt;
            case F::NotAFile:
                say(std::string(name) + ": not a file");
                warn(std::string(name) + ": is not a file: passed over");
                return std::nullopt;
            case F::Unreadable:
                say(std::string(name) + ": unreadable");
                warn(std::string(name) + ": cannot be read (" + read.reason + "): passed over");
                return std::nullopt;
            case F::NotUtf8:
                say(std::string(name) + ": not UTF-8 text");
                warn(std::string(name) + ": " + read.reason + ": passed over");
                return std::nullopt;
            case F::NotJson:
                say(std::string(name) + ": not valid JSON");
                warn(std::string(name) + ": not valid JSON: " + read.reason + ": passed over");
                return std::nullopt;
            case F::None:
                break;
        }
        if (document->is_null()) {
            say(std::string(name) + ": holds only null");
            warn(std::string(name) + ": holds only null: the program stops there with no products" +
                 (hand_written ? "" : " and does not read lista.json"));
        } else if (!document->is_object()) {
            say(std::string(name) + ": not a JSON object");
            warn(std::string(name) + ": is not a JSON object: passed over");
        } else {
            say(std::string(name) + ": read, " + products_text(product_count(*document)) +
                (hand_written ? "" : written_when(path)));
        }
        return document;
    }
};

const char* source_name(DocumentSource s) {
    switch (s) {
        case DocumentSource::Cloud:
            return "the service's document";
        case DocumentSource::Cache:
            return "config_cache.json";
        case DocumentSource::Lista:
            return "lista.json";
        default:
            return "none: an empty catalogue";
    }
}

// The settings in use, the findings, then the verdict and its exit code.
int settle(Check& c, const Config& config) {
    c.say(std::string("diagnostico: ") + on_off(config.diag));
    c.say(std::string("som: ") + on_off(config.som));
    c.say("segundos_popup: " + seconds_text(config.auto_fecha));
    c.say("products: " + std::to_string(config.produtos.size()));
    return verdict(c.lines, config.produtos.size(), c.out);
}

}  // namespace

int verdict(const ReportLines& lines, std::size_t products, std::ostream& out) {
    const std::vector<std::string>& warnings = lines.warnings;
    for (const std::string& w : warnings) out << "warning: " << w << '\n';
    for (const std::string& n : lines.notes) out << "note: " << n << '\n';
    if (products == 0) {
        out << "error: no source gives a product: the panel will never appear\n";
        out << "result: no products\n";
        return CHECK_NO_PRODUCTS;
    }
    if (!warnings.empty()) {
        out << "result: runs with " << products_text(products) << " and " << warnings.size()
            << (warnings.size() == 1 ? " warning\n" : " warnings\n");
        return CHECK_WARNINGS;
    }
    out << "result: ready, with " << products_text(products) << " and nothing to warn about\n";
    return CHECK_CLEAN;
}

// Both separators: a document named on Windows may use either.
constexpr const char* FOLDER_SEPARATORS = "/\\";

std::string folder_of(const std::string& file) {
    const std::size_t slash = file.find_last_of(FOLDER_SEPARATORS);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? file.substr(0, 1) : file.substr(0, slash);
}

int run_check_draft(const std::string& file, std::ostream& out) {
    const StartupSettings none;
    Check c{none, out, {}};
    // First, as in the data folder's report.
    c.say(std::string("version: ") + BRIVATAG_VERSION);
    const std::string base_dir = folder_of(file);
    c.say("draft: " + printable(file, 400) + " (photos from fotos/ in " + printable(base_dir, 400) +
          ")");
    const std::optional<Json> draft = c.local(file, "draft", true);
    const Json document = draft && draft->is_object() ? *draft : Json::object({});
    if (draft && draft->is_object()) {
        c.lines.add(document_lines("draft", document, base_dir));
    }
    return settle(c, normalise(document));
}

int run_check(const StartupSettings& m, CheckFacts facts, std::ostream& out) {
    Check c{m, out, {}};
    // First, so that a fleet's reports say which build each checkout runs.
    c.say(std::string("version: ") + BRIVATAG_VERSION);
    c.data_folder(facts);
    c.lock();
    const std::optional<Json> cloud = c.service();
    const std::optional<Json> cache = c.local(m.CACHE_FILE, "config_cache.json", false);
    const std::optional<Json> lista = c.local(m.LISTA_FILE, "lista.json", true);

    // The choice itself is the program's: the same sources, tried in the same order.
    Sources sources;
    sources.cloud = [&cloud] { return cloud; };
    sources.cache_file = m.CACHE_FILE;
    sources.lista_file = m.LISTA_FILE;
    const ChosenDocument chosen = choose_document(sources, true);
    const Config config = normalise(chosen.document);
    c.say(std::string("in use: ") + source_name(chosen.source));

    // The documents a person would fix: the service's (or, without it, the cache the program
    // falls back to) and the hand-placed list.
    if (cloud)
        c.lines.add(document_lines("service", *cloud, m.BASE_DIR));
    else if (cache && cache->is_object())
        c.lines.add(document_lines("config_cache.json", *cache, m.BASE_DIR));
    if (lista && lista->is_object()) c.lines.add(document_lines("lista.json", *lista, m.BASE_DIR));
    return settle(c, config);
}

}  // namespace brivatag

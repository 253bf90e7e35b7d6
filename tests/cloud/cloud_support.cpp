// Helpers for the cloud tests: the local server and certificates.

#include "tests/cloud/cloud_support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "json/io.h"

namespace brivatag {

namespace fs = std::filesystem;

// Finds a header whatever the case of its name, so "user-agent" matches "User-Agent". With
// repeated headers the first one recorded wins; with none the result is empty, which differs from
// a header sent with an empty value.
std::optional<std::string> Request::header(const std::string& name) const {
    auto equal = [](const std::string& a, const std::string& b) {
        // The form of std::equal that takes both ends also compares lengths, so a name that is
        // only a prefix of the other doesn't match.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // std::tolower is undefined for negative values, which a plain char above 0x7f can be,
            // hence the casts.
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    };
    for (const auto& [k, v] : headers)
        if (equal(k, name)) return v;
    return std::nullopt;
}

namespace {

// Two lowercase digits per byte, high half first: 0xC3 gives "c3". The loop variable is unsigned
// so that the shift stays within 0 to 15 and indexes the digit table.
std::string hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

Json str(const std::string& s) {
    return Json::string(s);
}

}  // namespace

// An empty `cert` selects plain http. The routes file is written before the process starts, so the
// server has one to read from the outset. The constructor then waits up to 20 seconds for the
// ports and doesn't throw if they fail to come.
ConfigServer::ConfigServer(const std::string& cert, const std::string& key)
    : scheme_(cert.empty() ? "http" : "https") {
    set_routes({});
    std::vector<std::string> argv = {BRIVATAG_PYTHON3, BRIVATAG_CONFIG_SERVER,
                                     "--routes",       dir_ / "routes.json",
                                     "--log",          dir_ / "log.jsonl"};
    if (!cert.empty()) argv.insert(argv.end(), {"--cert", cert, "--key", key});
    write_file(dir_ / "log.jsonl", "");
    proc_ = ChildProcess(argv, {}, dir_ / "ports.json", dir_ / "stderr.txt");
    std::optional<Json> ports;
    wait_until(
        [&] {
            auto t = read_file(dir_ / "ports.json");
            // Parsed only once a newline is there, so a half-written line isn't taken for the
            // ports.
            if (t && t->find('\n') != std::string::npos) ports = read_json(*t);
            // A server that has exited ends the wait at once instead of using up the 20 seconds.
            return ports.has_value() || !proc_.running();
        },
        std::chrono::seconds(20));
    // Without ports both members keep their initial values, so a test must check that the server
    // started before using it.
    if (!ports || !ports->get("port")) return;
    port_ = std::atoi(std::string(ports->get("port")->text()).c_str());
    mute_port_ = std::atoi(std::string(ports->get("mute_port")->text()).c_str());
}

// Writes the whole table anew: a route absent from `routes` is gone afterwards. Bodies travel as
// hex because they may hold bytes that aren't valid in JSON text.
void ConfigServer::set_routes(const std::map<std::string, Route>& routes) {
    JsonMembers all;
    for (const auto& [name, r] : routes) {
        JsonMembers headers;
        for (const auto& [k, v] : r.headers) headers.emplace_back(k, str(v));
        JsonMembers m = {{"status", Json::integer(std::to_string(r.status))},
                         {"body_hex", str(hex(r.body))},
                         {"headers", Json::object(std::move(headers))},
                         {"silent", Json::number(r.silence)},
                         {"dribble", Json::array({Json::integer(std::to_string(r.pieces)),
                                                  Json::number(r.piece_pause)})},
                         {"endless", Json::boolean(r.endless)}};
        if (!r.body_file.empty()) m.emplace_back("body_file", str(r.body_file));
        // A negative `announce` leaves the key out; 0 is a real value and is written.
        if (r.announce >= 0) m.emplace_back("announce", Json::integer(std::to_string(r.announce)));
        all.emplace_back(name, Json::object(std::move(m)));
    }
    std::string out;
    write_json(Json::object(std::move(all)), out);
    // Replaced in one step, so a request never reads half a file.
    write_file(dir_ / "routes.json.new", out);
    // Both names are in the same folder, so the rename replaces the old file atomically.
    fs::rename(dir_ / "routes.json.new", dir_ / "routes.json");
}

std::string ConfigServer::base(const std::string& route) const {
    std::string b = scheme_ + "://127.0.0.1:" + std::to_string(port_);
    return route.empty() ? b : b + "/" + route;
}

// Reads the log from the start on each call, so the result holds the requests logged so far, in
// the log's order.
std::vector<Request> ConfigServer::requests() const {
    std::vector<Request> out;
    std::istringstream lines(read_file(dir_ / "log.jsonl").value_or(""));
    for (std::string line; std::getline(lines, line);) {
        auto v = read_json(line);
        // A line that doesn't parse, such as one still being written, is skipped; a later call can
        // pick it up.
        if (!v) continue;
        Request r;
        r.path = v->get("path")->text();
        r.query = v->get("query")->text();
        for (const Json& pair : v->get("headers")->items())
            r.headers.emplace_back(pair.items()[0].text(), pair.items()[1].text());
        out.push_back(std::move(r));
    }
    return out;
}

// Binding with port 0 makes the kernel pick a free port, which getsockname then reports. Returns 0
// if either call fails.
int closed_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(s);  // bound but never listening: connections are refused once it is closed
    return port;
}

namespace {

// Runs in `folder`, so bare file names in `args` resolve there. Single quotes keep an argument
// with spaces, such as "/CN=Brivatag Test CA", in one piece; neither the folder nor an argument
// may contain a single quote.
bool openssl(const std::vector<std::string>& args, const std::string& folder) {
    std::string cmd = "cd '" + folder + "' && openssl";
    for (const auto& a : args) cmd += " '" + a + "'";
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// -nodes leaves the key unencrypted, so no passphrase is asked for.
const std::vector<std::string> EC_KEY = {"-newkey", "ec", "-pkeyopt",
                                         "ec_paramgen_curve:prime256v1", "-nodes"};

// Takes `a` by value, so extending it never alters the shared EC_KEY.
std::vector<std::string> more(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A certificate for `san`, signed by the CA in `folder`.
bool signed_by(const std::string& folder, const std::string& name, const std::string& san) {
    // The extensions go in a file given at signing, because x509 -req doesn't carry them over from
    // the request by default.
    write_file(folder + "/" + name + ".ext", "subjectAltName=" + san +
                                                 "\nbasicConstraints=CA:FALSE"
                                                 "\nextendedKeyUsage=serverAuth\n");
    // The key and request come first, then the signature, which needs ca.pem and ca.key already in
    // `folder`.
    return openssl(more({"req"}, more(EC_KEY, {"-keyout", name + ".key", "-out", name + ".csr",
                                               "-subj", "/CN=" + name})),
                   folder) &&
           openssl(
               {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-days", "2", "-out", name + ".pem", "-extfile", name + ".ext"},
               folder);
}

}  // namespace

// Makes a CA, two certificates signed by it and one signed by itself. "other" has the right issuer
// but the wrong host name; "self_signed" has the right names but no trusted issuer, so each fails
// verification for one reason alone.
Certificates::Certificates(const std::string& folder) {
    ca_dir = folder + "/ca";
    fs::create_directories(ca_dir);
    // The CA must come first, as both signed_by calls use its files; the first failure skips the
    // remaining steps.
    ok = openssl(
             more({"req", "-x509"}, more(EC_KEY, {"-keyout", "ca.key", "-out", "ca.pem", "-days",
                                                  "2", "-subj", "/CN=Brivatag Test CA", "-addext",
                                                  "basicConstraints=critical,CA:TRUE", "-addext",
                                                  "keyUsage=critical,keyCertSign,cRLSign"})),
             folder) &&
         signed_by(folder, "server", "IP:127.0.0.1,DNS:localhost") &&
         signed_by(folder, "other", "DNS:elsewhere.invalid") &&
         openssl(more({"req", "-x509"},
                      more(EC_KEY, {"-keyout", "self_signed.key", "-out", "self_signed.pem",
                                    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                    "subjectAltName=IP:127.0.0.1,DNS:localhost"})),
                 folder);
    if (ok) {
        // copy_file throws if the destination exists, so each instance needs a fresh folder.
        fs::copy_file(folder + "/ca.pem", ca_dir + "/ca.pem");
        // OpenSSL looks up a CA folder by subject hash, and rehash creates those links. The
        // command runs inside `folder`, so `ca_dir` resolves properly only if `folder` is
        // absolute.
        ok = openssl({"rehash", ca_dir}, folder);
    }
    // The paths are set even when a step failed; check `ok` before relying on the files.
    cert = folder + "/server.pem";
    key = folder + "/server.key";
    other_cert = folder + "/other.pem";
    other_key = folder + "/other.key";
    self_signed_cert = folder + "/self_signed.pem";
    self_signed_key = folder + "/self_signed.key";
}

}  // namespace brivatag

#pragma once
// Helpers for the cloud tests: the local configuration server (config_server.py) as a direct
// child of the test, and certificates.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace brivatag {

// What the server answers on one route (the first path segment).
struct Route {
    int status = 200;
    std::string body;
    std::string body_file;  // when set, the body is this file's content (for large bodies)
    std::map<std::string, std::string> headers;
    double silence = 0;       // seconds before the server closes without answering
    int pieces = 1;           // the body in this many pieces...
    double piece_pause = 0;   // ...with this pause between them
    bool endless = false;     // no length; after the body, blanks for as long as one reads
    long long announce = -1;  // a Content-Length to announce instead of the body's own
};

// One request as the server logged it.
struct Request {
    std::string path;
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    // The value of a header (case-insensitive name), if the request had it.
    std::optional<std::string> header(const std::string& name) const;
};

class ConfigServer {
  public:
    // Plain HTTP, or HTTPS with the given certificate chain and key.
    explicit ConfigServer(const std::string& cert = "", const std::string& key = "");
    bool ok() const { return port_ > 0; }
    // Replaces the routes; the server reads them on every request.
    void set_routes(const std::map<std::string, Route>& routes);
    // "<scheme>://127.0.0.1:<port>/<route>" (or without a route), to which "/api/config" is added.
    std::string base(const std::string& route = "") const;
    // A port that accepts connections and never sends a byte.
    int mute_port() const { return mute_port_; }
    std::vector<Request> requests() const;

  private:
    TempDir dir_;
    ChildProcess proc_;
    std::string scheme_;
    int port_ = 0;
    int mute_port_ = 0;
};

// A local port on which nothing listens.
int closed_port();

// Makes a test CA, a server certificate for 127.0.0.1/localhost signed by it, one signed by it
// for another name only, and a self-signed one for 127.0.0.1. `ca_dir` holds the CA alone, hashed
// for OpenSSL's lookup, ready to stand in for the system's certificate folder.
struct Certificates {
    explicit Certificates(const std::string& folder);
    bool ok = false;
    std::string ca_dir;
    std::string cert, key;                          // 127.0.0.1 and localhost, by the CA
    std::string other_cert, other_key;              // another host name, by the CA
    std::string self_signed_cert, self_signed_key;  // self-signed, 127.0.0.1
};

}  // namespace brivatag

#pragma once
// Fetching the configuration document from the service, and caching it.

#include <cstddef>
#include <optional>
#include <string>

#include "catalogue/local_file.h"
#include "json/json.h"

namespace brivatag {

// The address a fetch asks for, before its "t" (a query item of its own, beside any the base
// holds): CONFIG_URL as a web address is parsed, without what follows a '#'. `--check` shows it.
std::string requested_address(const std::string& config_url);

// Why CONFIG_URL is no address a fetch asks (every fetch then fails at once, "invalid address"):
// what a person most likely wrote into config_url.txt, in the order these are looked for.
enum class AddressProblem {
    None,       // an http:// or https:// address with a host: it is asked
    LineBreak,  // config_url.txt holds more than one line
    Quoted,     // the address is in quotes
    NoScheme,   // no "https://" before the name
    NotWeb,     // a scheme other than http and https (file:, ftp:)
    Invalid,    // anything else the address parser refuses (a blank or a bad character in the name)
};
AddressProblem address_problem(const std::string& config_url);

// The bounds of one fetch.
struct FetchLimits {
    // No progress for this long fails the fetch: connecting, waiting for the headers after the
    // request went out, and between two pieces of the body, each on its own.
    int step_ms = 7000;
    // The whole exchange, connection to last byte, fails like a time-out when it takes longer.
    // A body trickling in a byte at a time would otherwise hold the start (no scans are seen
    // until it ends) or the sync thread for ever. 30 s carries a catalogue of several MB over a
    // poor line, and a start that waits longer for the service, with the cache at hand, loses
    // more scans than an older catalogue would cost.
    int deadline_ms = 30000;
    // A body beyond this fails as soon as it is announced or has arrived, before it is held
    // whole.
    std::size_t max_body = MAX_DOCUMENT_BYTES;
    // The cache is read back only up to the byte cap, and its form (", " and ": ") is longer than
    // a compact body: a document whose cache form passes this fails like one that cannot be
    // cached, so that an offline start still finds the old cache.
    std::size_t max_cache = MAX_DOCUMENT_BYTES;
};

// The cache form of a fetched document, as the program writes it; false, with the reason, when
// it has none: a string holding a lone surrogate, or a text longer than `max_bytes`.
bool cache_form(const Json& document, std::string& text, std::size_t max_bytes,
                std::string* error = nullptr);

// The fetch without the cache write: the document (an object holding `produtos`), or nothing
// with the reason in `error` (an HTTP status, a network, TLS or time-out error, not JSON, ...).
// Running out of memory leaves as std::bad_alloc; nothing else does.
std::optional<Json> fetch_document(const std::string& config_url, std::string* error = nullptr);

// GET `config_url` with t=<unix seconds> added to its query with Qt Network on the calling thread
// (a QCoreApplication must exist; any thread will do). On success the document (an object holding
// `produtos`), already written to `cache_file` in the cache form (`fetch_document`, then
// `write_json` and
// `_gravar_atomico`). Nothing on any failure. Running out of memory is no failure of the
// service: it leaves as std::bad_alloc, and nothing else does.
std::optional<Json> _buscar_nuvem(const std::string& config_url, const std::string& cache_file,
                                  std::string* error = nullptr);

// `_buscar_nuvem` with bounds of the caller's choosing.
std::optional<Json> fetch_and_cache(const std::string& config_url, const std::string& cache_file,
                                    const FetchLimits& limits, std::string* error = nullptr);

}  // namespace brivatag

// Reading one local document: the cache or the hand-placed list.

#include "catalogue/local_file.h"

#include <memory>
#include <new>

#include "disk/file_buffer.h"
#include "disk/path.h"
#include "disk/read_capped.h"
#include "json/io.h"
#include "text/encoding.h"

namespace brivatag {

namespace {

std::nullopt_t failed(LocalRead& read, LocalRead::Failure failure, std::string reason = {}) {
    read.failure = failure;
    if (!reason.empty()) read.reason = std::move(reason);
    return std::nullopt;
}

}  // namespace

std::optional<Json> _ler_local(const std::string& caminho, bool hand_written, LocalRead& read) {
    using F = LocalRead::Failure;
    // The values keep the file's bytes: their long texts are read where they stand.
    auto data = std::make_shared<FileBuffer>(0);
    std::optional<std::size_t> size;
    try {
        ReadFailure why = ReadFailure::None;
        size = read_capped(path_from_utf8(caminho), *data, MAX_DOCUMENT_BYTES, &why);
        switch (why) {
            case ReadFailure::None:
                break;
            case ReadFailure::Missing:
                return failed(read, F::Missing, failure_text(why));
            case ReadFailure::NotAFile:
                return failed(read, F::NotAFile, failure_text(why));
            case ReadFailure::TooLarge:
                return failed(
                    read, F::Unreadable,
                    "larger than the cap of " + std::to_string(MAX_DOCUMENT_BYTES >> 20) + " MiB");
            case ReadFailure::CannotOpen:
            case ReadFailure::CannotRead:
                return failed(read, F::Unreadable, failure_text(why));
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return failed(read, F::Unreadable, "cannot read");
    }
    std::string_view text(data->data(), *size);
    if (hand_written) {
        if (const char* encoding = utf16_encoding(text))
            return failed(read, F::NotUtf8,
                          std::string("saved as ") + encoding + "; save it as UTF-8");
        read.skipped_bom = skip_bom(text);
    }
    ReadOptions options;
    options.value_budget = read.value_budget;
    options.keep_text = std::move(data);
    ReadResult result = read_json(text, options);
    if (result.value) return std::move(result.value);
    // Over the budget the file is not broken, only too large, like a file over the byte cap.
    return failed(read, result.error.over_budget ? F::Unreadable : F::NotJson,
                  result.error.describe());
}

std::optional<Json> _ler_local(const std::string& caminho, std::string* error) {
    LocalRead read;
    auto doc = _ler_local(caminho, false, read);
    if (!doc && error) *error = read.reason;
    return doc;
}

}  // namespace brivatag

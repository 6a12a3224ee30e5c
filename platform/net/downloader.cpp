#include "platform/net/downloader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/image/image_decode.h"

namespace bl {

namespace {

// One process-wide initialisation of libcurl, made on first use (function-local
// statics are initialised thread-safely) and undone at exit.
class CurlGlobal {
public:
    CurlGlobal() : ok_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlGlobal() {
        if (ok_) curl_global_cleanup();
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

bool curl_ready() {
    static const CurlGlobal global;
    return global.ok();
}

struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};

// The headers every request carries, made once and kept for the process.
curl_slist* request_headers() {
    struct List {
        curl_slist* list = curl_slist_append(nullptr, "Accept-Encoding: identity");
        ~List() { curl_slist_free_all(list); }
        List() = default;
        List(const List&) = delete;
        List& operator=(const List&) = delete;
    };
    static const List headers;
    return headers.list;
}

// The scheme of an absolute URL ("http" in "HTTP://host/"), lower-cased;
// empty when the text does not start with "scheme://".
std::string scheme_of(std::string_view url) {
    const auto end = url.find("://");
    if (end == std::string_view::npos || end == 0) return {};
    std::string scheme;
    for (std::size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        const bool valid =
            std::isalpha(c) != 0 || (i > 0 && (std::isdigit(c) != 0 || c == '+' || c == '-' || c == '.'));
        if (!valid) return {};
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

std::string size_limit_text(std::size_t max_bytes) {
    return "response is larger than the limit of " + std::to_string(max_bytes) + " bytes";
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local path of a "file://" URL ("file:///abs", "file:////abs",
// "file://localhost/abs"), percent escapes decoded; empty when it names none.
std::string file_path(std::string_view url) {
    std::string_view rest = url.substr(url.find("://") + 3);
    if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return {};
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 &&
            hex_value(rest[i + 2]) >= 0) {
            path += static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    if (path.find('\0') != std::string::npos) return {};
    return path;
}

// Reads a whole local file of at most `max_bytes`; an error text when it cannot.
std::string read_local_file(const std::string& path, std::size_t max_bytes, std::vector<std::uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot read " + path + ": " + std::strerror(errno);
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n > max_bytes - out.size()) return size_limit_text(max_bytes);
        out.insert(out.end(), buffer, buffer + n);
        if (n < sizeof buffer) break;
    }
    if (std::ferror(f)) return "cannot read " + path + ": " + std::strerror(errno);
    return {};
}

std::string lower_trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The first coding of a header's comma-separated list that is none of
// `plain` (empty when every one is), e.g. "br" in "br, chunked".
std::string foreign_coding(std::string_view list, std::initializer_list<std::string_view> plain) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string coding = lower_trimmed(list.substr(0, comma));
        // Parameters (";q=0.5") belong to the coding before them.
        if (const std::size_t semi = coding.find(';'); semi != std::string::npos)
            coding = lower_trimmed(std::string_view(coding).substr(0, semi));
        const bool known = coding.empty() || std::find(plain.begin(), plain.end(), coding) != plain.end();
        if (!known) return coding.size() > 40 ? coding.substr(0, 40) + "..." : coding;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return {};
}

}  // namespace

namespace {
// Bytes taken in by one pump, over every transfer: a fast server (or the
// loopback) hands over megabytes at once, and copying them is the frame's
// time. At 60 frames a second this still takes in 12 MB a second.
constexpr std::size_t kReceivedPerPump = 192 * 1024;
}  // namespace

struct Downloader::Transfer {
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::shared_ptr<Download> download;
    std::size_t* received = nullptr;  // the downloader's count for this pump
    // Text goes straight into the string it is delivered as.
    std::vector<std::uint8_t> body;
    std::string text_body;
    std::size_t max_bytes = 0;
    DecodeLimits image_limits;
    bool too_large = false;
    bool paused = false;
    // A coding of the answer that the game never asked for, in the response
    // now arriving (each redirect's answer starts afresh); the status of it.
    std::string foreign;
    long status = 0;
    bool refused = false;
    char error_buffer[CURL_ERROR_SIZE] = {};

    std::size_t size() const {
        return download->kind == Download::Kind::Text ? text_body.size() : body.size();
    }

    // The answer is asked for and taken only as it is ("identity"): a few
    // kilobytes of brotli, zstd or gzip decode to gigabytes, and decoding
    // runs inside the frame's pump however little of it the frame then takes.
    // The images are compressed already and the feed is small, so an answer
    // in any other coding is refused before its body is read.
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        const std::string_view line(data, n);
        auto value_of = [&](std::string_view name) -> std::optional<std::string_view> {
            if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
            for (std::size_t i = 0; i < name.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
            return line.substr(name.size() + 1);
        };
        if (line.rfind("HTTP/", 0) == 0) {
            // A new answer: a redirect's codings are not the final answer's.
            self->foreign.clear();
            const std::size_t space = line.find(' ');
            self->status = space == std::string_view::npos ? 0 : std::atol(line.data() + space + 1);
        } else if (const auto v = value_of("content-encoding")) {
            if (self->foreign.empty()) self->foreign = foreign_coding(*v, {"identity"});
        } else if (const auto t = value_of("transfer-encoding")) {
            if (self->foreign.empty()) self->foreign = foreign_coding(*t, {"identity", "chunked"});
        } else if (lower_trimmed(line).empty() && !self->foreign.empty() &&
                   !(self->status >= 300 && self->status < 400)) {
            // The end of a final answer's headers: stop before any body comes.
            self->refused = true;
            return 0;
        }
        return n;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        if (!self->foreign.empty()) {
            self->refused = true;
            return 0;
        }
        if (n > self->max_bytes - self->size()) {
            self->too_large = true;
            return 0;  // anything but n makes curl abort with CURLE_WRITE_ERROR
        }
        if (*self->received >= kReceivedPerPump) {
            // Enough for this frame: curl keeps the data and hands it over again once resumed.
            self->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        *self->received += n;
        if (self->download->kind == Download::Kind::Text) self->text_body.append(data, n);
        else self->body.insert(self->body.end(), data, data + n);
        return n;
    }
};

void Downloader::MultiDeleter::operator()(void* multi) const noexcept {
    curl_multi_cleanup(static_cast<CURLM*>(multi));
}

Downloader::Downloader() {
    if (curl_ready()) multi_.reset(curl_multi_init());
}

Downloader::~Downloader() {
    for (Working& work : working_) {
        Download& d = *work.download;
        d.error_ = "download cancelled";
        d.done_ = true;
    }
    for (auto& [easy, transfer] : transfers_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_.get()), easy);
        Download& d = *transfer->download;
        d.error_ = "download cancelled";
        d.done_ = true;
    }
    transfers_.clear();
}

std::shared_ptr<Download> Downloader::get(std::string url, Download::Kind kind, Options opts) {
    auto download = std::make_shared<Download>();
    download->url = std::move(url);
    download->kind = kind;

    auto reject = [&](std::string why) {
        download->error_ = std::move(why);
        download->done_ = true;
        return download;
    };

    const std::string& target = download->url;
    if (target.find('\0') != std::string::npos) return reject("URL contains a NUL character");
    const std::string scheme = scheme_of(target);
    if (scheme.empty()) return reject("not an absolute URL");
    const bool is_file = scheme == "file";
    if (scheme != "http" && scheme != "https" && !(is_file && opts.allow_file)) {
        return reject("URL scheme \"" + scheme + "\" is not allowed" +
                      (opts.allow_file ? " (only http, https and file)" : " (only http and https)"));
    }
    if (is_file) {
        // A local file: read on the worker, so that no frame waits for the disk.
        std::string path = file_path(target);
        if (path.empty()) return reject("the file URL names no local path");
        auto job = worker_.run<Delivered>(
            [path = std::move(path), kind, max_bytes = opts.max_bytes, limits = opts.image_limits] {
                Delivered out;
                out.error = read_local_file(path, max_bytes, out.bytes);
                if (!out.error.empty()) {
                    out.bytes.clear();
                } else if (kind == Download::Kind::Text) {
                    out.text.assign(out.bytes.begin(), out.bytes.end());
                    out.bytes.clear();
                } else if (kind == Download::Kind::Image) {
                    DecodedImage decoded = decode_image(out.bytes, limits);
                    out.image = std::move(decoded.image);
                    out.error = std::move(decoded.error);
                    if (!out.image) out.bytes.clear();
                }
                return out;
            });
        working_.push_back(Working{download, std::move(job)});
        return download;
    }
    if (!multi_) return reject("network library is not available");

    auto transfer = std::make_unique<Transfer>();
    transfer->easy.reset(curl_easy_init());
    if (!transfer->easy) return reject("network library could not create a transfer");
    transfer->download = download;
    transfer->received = &received_this_pump_;
    transfer->max_bytes = opts.max_bytes;
    transfer->image_limits = opts.image_limits;

    CURL* easy = transfer->easy.get();
    curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leads to a local file, whatever the caller allows.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, opts.max_redirects);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opts.connect_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(opts.total_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, opts.low_speed_limit);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(opts.low_speed_time.count()));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(opts.max_bytes));
    // Only the answer as it is: curl decodes no content coding, and an answer
    // in one (or in a compressed transfer coding) is refused by on_header.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request_headers());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
#ifdef BRISKLANE_VERSION
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Brisklane/" BRISKLANE_VERSION);
#endif
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error_buffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());

    if (curl_multi_add_handle(static_cast<CURLM*>(multi_.get()), easy) != CURLM_OK) {
        return reject("network library could not start the transfer");
    }
    transfers_.emplace(easy, std::move(transfer));
    return download;
}

void Downloader::pump() {
    // Work asked for in an earlier call, in order; work asked for below waits for the next call.
    worker_.pump();
    while (!working_.empty() && working_.front().job->done()) {
        Working done = std::move(working_.front());
        working_.pop_front();
        Download& d = *done.download;
        d.done_ = true;
        Delivered* result = done.job->result();
        if (!result) {
            d.error_ = "out of memory";
        } else if (!result->error.empty()) {
            d.error_ = std::move(result->error);
        } else {
            d.text = std::move(result->text);
            d.bytes = std::move(result->bytes);
            d.image = std::move(result->image);
        }
    }
    if (!multi_ || transfers_.empty()) return;
    auto* multi = static_cast<CURLM*>(multi_.get());
    received_this_pump_ = 0;
    for (auto& [easy, transfer] : transfers_) {
        if (!transfer->paused) continue;
        transfer->paused = false;
        curl_easy_pause(static_cast<CURL*>(easy), CURLPAUSE_CONT);  // may deliver at once, within the budget
    }
    int running = 0;
    curl_multi_perform(multi, &running);

    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        // The message dies with the handle's removal; take what is needed first.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        const auto it = transfers_.find(easy);
        if (it == transfers_.end()) continue;
        finish(*it->second, result);
        curl_multi_remove_handle(multi, easy);
        transfers_.erase(it);
    }
}

void Downloader::finish(Transfer& transfer, int curl_code) {
    Download& d = *transfer.download;
    long status = 0;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    d.status_ = status;
    // An image is done once decoded; everything else now.
    d.done_ = !(d.kind == Download::Kind::Image && curl_code == CURLE_OK && status < 400);

    const auto code = static_cast<CURLcode>(curl_code);
    if (code == CURLE_WRITE_ERROR && transfer.refused) {
        d.error_ = "the answer is encoded as \"" + transfer.foreign + "\", which was not asked for";
        return;
    }
    if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && transfer.too_large)) {
        d.error_ = size_limit_text(transfer.max_bytes);
        return;
    }
    if (code != CURLE_OK) {
        d.error_ = curl_easy_strerror(code);
        std::string_view detail = transfer.error_buffer;
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.remove_suffix(1);
        if (!detail.empty()) {
            d.error_ += ": ";
            d.error_ += detail;
        }
        return;
    }
    if (status >= 400) {
        d.error_ = "HTTP " + std::to_string(status);
        return;
    }

    switch (d.kind) {
        case Download::Kind::Text: d.text = std::move(transfer.text_body); break;
        case Download::Kind::Bytes: d.bytes = std::move(transfer.body); break;
        case Download::Kind::Image: {
            // Decoding outside data can take long: never on the frame.
            auto job = worker_.run<Delivered>(
                [bytes = std::move(transfer.body), limits = transfer.image_limits]() mutable {
                    Delivered out;
                    DecodedImage decoded = decode_image(bytes, limits);
                    out.image = std::move(decoded.image);
                    out.error = std::move(decoded.error);
                    if (out.image) out.bytes = std::move(bytes);
                    return out;
                });
            working_.push_back(Working{transfer.download, std::move(job)});
            break;
        }
    }
}

}  // namespace bl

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
#include "platform/net/downloader.h"
#include "platform/net/url_parts.h"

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
    cancel_working();
    cancel_transfers();
}

void Downloader::cancel_transfers() {
    for (auto& [easy, transfer] : transfers_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_.get()), easy);
        Download& d = *transfer->download;
        d.error_ = "download cancelled";
        d.done_ = true;
    }
    transfers_.clear();
}

std::string Downloader::start(const std::shared_ptr<Download>& download, const Options& opts) {
    if (!multi_) return "network library is not available";

    auto transfer = std::make_unique<Transfer>();
    transfer->easy.reset(curl_easy_init());
    if (!transfer->easy) return "network library could not create a transfer";
    transfer->download = download;
    transfer->received = &received_this_pump_;
    transfer->max_bytes = opts.max_bytes;
    transfer->image_limits = opts.image_limits;

    CURL* easy = transfer->easy.get();
    curl_easy_setopt(easy, CURLOPT_URL, download->url.c_str());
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
        return "network library could not start the transfer";
    }
    transfers_.emplace(easy, std::move(transfer));
    return {};
}

void Downloader::pump_transfers() {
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
        case Download::Kind::Image:
            decode_later(transfer.download, std::move(transfer.body), transfer.image_limits);
            break;
    }
}

}  // namespace bl

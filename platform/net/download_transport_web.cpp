// Downloads in a web page go through the browser's fetch: the page has no
// sockets of its own. The browser runs each transfer; the frame's pump asks
// how it goes and enforces the same limits as the desktop's transfers (size,
// time to the answer, the whole transfer's time, a too-slow transfer). A
// fetch the browser refuses (another origin without its consent, a blocked
// address, no network) is a failed download.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

#include "platform/net/downloader.h"
#include "platform/net/url_parts.h"

namespace bl {

namespace {

// clang-format off
EM_JS(void, bl_fetch_start, (int id, const char* url, double max_bytes, double connect_ms, double total_ms,
                             double low_limit, double low_ms), {
    var fetches = Module["blFetches"] || (Module["blFetches"] = new Map());
    var now = performance.now();
    var t = {
        done: false, status: 0, error: "", chunks: [], size: 0, answered: false,
        started: now, windowStart: now, windowBytes: 0,
        maxBytes: max_bytes, connectMs: connect_ms, totalMs: total_ms, lowLimit: low_limit, lowMs: low_ms,
        controller: typeof AbortController === "function" ? new AbortController() : null,
    };
    fetches.set(id, t);
    var end = function (error) {
        // The first outcome wins. Aborting below makes the pending promise reject, and that
        // rejection calls this again by way of the catch; without the check it would replace the
        // real reason.
        if (t.done) return;
        t.done = true;
        t.error = error;
        // A failed fetch keeps no part of its body, and the abort stops the browser from receiving
        // more. An empty `error` means success and leaves the chunks for `bl_fetch_copy`.
        if (error) { t.chunks = []; t.size = 0; if (t.controller) t.controller.abort(); }
    };
    t.end = end;
    var url_text = UTF8ToString(url);
    var init = { credentials: "omit", redirect: "follow" };
    if (t.controller) init.signal = t.controller.signal;
    var p;
    try { p = fetch(url_text, init); } catch (e) { end("the browser refused the request (" + e + ")"); return; }
    p.then(function (response) {
        // A time limit or a cancel may have ended the transfer before the answer arrived; its
        // outcome then stands.
        if (t.done) return;
        t.answered = true;
        t.status = response.status;
        // A missing header reads as null, which becomes 0, and an unreadable one becomes NaN.
        // Neither is larger than the limit, so such a body is judged by the bytes that arrive.
        var announced = Number(response.headers.get("Content-Length"));
        if (announced > t.maxBytes) {
            end("response is larger than the limit of " + t.maxBytes + " bytes");
            return;
        }
        // Without a readable stream the body comes as one buffer, so its size can be checked only
        // once it is complete.
        if (!response.body || !response.body.getReader) {
            return response.arrayBuffer().then(function (b) {
                if (b.byteLength > t.maxBytes) end("response is larger than the limit of " + t.maxBytes + " bytes");
                else { t.chunks.push(new Uint8Array(b)); t.size = b.byteLength; end(""); }
            });
        }
        var reader = response.body.getReader();
        // Each read asks for the next when it is done, and returning the promise ties the chain
        // together, so that a failure at any read reaches the catch at the end.
        var next = function () {
            return reader.read().then(function (r) {
                if (t.done) { reader.cancel(); return; }
                if (r.done) { end(""); return; }
                // The bytes are counted before the chunk is kept, so the stored chunks never
                // exceed the limit. A body of exactly `maxBytes` passes.
                t.size += r.value.byteLength;
                t.windowBytes += r.value.byteLength;
                if (t.size > t.maxBytes) {
                    end("response is larger than the limit of " + t.maxBytes + " bytes");
                    reader.cancel();
                    return;
                }
                t.chunks.push(r.value);
                return next();
            });
        };
        return next();
    }).catch(function (e) {
        end(t.done ? t.error : "the browser refused the request or the network failed (" + e + ")");
    });
});
// 1 once the transfer has ended; enforces the time limits on the way.
EM_JS(int, bl_fetch_poll, (int id), {
    var t = Module["blFetches"].get(id);
    if (t.done) return 1;
    var now = performance.now();
    if (!t.answered && now - t.started > t.connectMs)
        t.end("no answer within " + Math.round(t.connectMs) + " ms");
    else if (now - t.started > t.totalMs)
        t.end("the transfer took longer than " + Math.round(t.totalMs) + " ms");
    else if (t.answered && now - t.windowStart >= t.lowMs) {
        // The limit is scaled to the window's length: with 1 byte a second and 15000 ms a window
        // needs 15 bytes, so 14 end the transfer and 15 let it go on.
        if (t.windowBytes < t.lowLimit * t.lowMs / 1000)
            t.end("the transfer was slower than " + t.lowLimit + " bytes a second for " + t.lowMs / 1000 + " s");
        // Each window counts afresh, so a fast start can't make up for a later stall.
        t.windowStart = now;
        t.windowBytes = 0;
    }
    return t.done ? 1 : 0;
});
// Stays 0 until an answer has come. Like the other readers of the entry, this needs an id that was
// started and not yet released.
EM_JS(int, bl_fetch_status, (int id), { return Module["blFetches"].get(id).status; });
// Returns null when there is no error, else a copy on the C heap that the caller must free. The
// extra byte is for the terminating NUL, which `lengthBytesUTF8` leaves out.
EM_JS(char*, bl_fetch_error, (int id), {
    var s = Module["blFetches"].get(id).error;
    if (!s) return 0;
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
EM_JS(double, bl_fetch_size, (int id), { return Module["blFetches"].get(id).size; });
// Joins the chunks in the order they arrived. `out` must have room for `bl_fetch_size` bytes,
// since nothing is checked here.
EM_JS(void, bl_fetch_copy, (int id, unsigned char* out), {
    var t = Module["blFetches"].get(id);
    var at = out;
    for (var i = 0; i < t.chunks.length; ++i) { HEAPU8.set(t.chunks[i], at); at += t.chunks[i].byteLength; }
});
// Ending comes before deleting, so that a cancelled fetch is aborted. Callbacks still on their way
// hold the entry themselves and find it done, so they don't need the map.
EM_JS(void, bl_fetch_release, (int id, int cancel), {
    var t = Module["blFetches"].get(id);
    if (!t) return;
    if (cancel && !t.done) t.end("download cancelled");
    Module["blFetches"].delete(id);
});
// clang-format on

}  // namespace

// Only what `finish` needs on this side; the body stays with the browser until the fetch has
// ended.
struct Downloader::Transfer {
    int id = 0;
    std::shared_ptr<Download> download;
    DecodeLimits image_limits;
};

// `multi_` stays null in a web page, so there is nothing to free.
void Downloader::MultiDeleter::operator()(void*) const noexcept {}

Downloader::Downloader() = default;

// Callers may hold a `Download` longer than the downloader lives. Each unfinished one is marked
// done here, or a wait on it would never end.
Downloader::~Downloader() {
    cancel_working();
    cancel_transfers();
}

void Downloader::cancel_transfers() {
    for (auto& [key, transfer] : transfers_) {
        bl_fetch_release(transfer->id, 1);
        Download& d = *transfer->download;
        d.error_ = "download cancelled";
        d.done_ = true;
    }
    transfers_.clear();
}

std::string Downloader::start(const std::shared_ptr<Download>& download, const Options& opts) {
    // The transfer lives on the heap, so its address, and the id made from it, stays the same when
    // the pointer moves into the map.
    auto transfer = std::make_unique<Transfer>();
    // The transfer's address names its fetch for the browser while it lives.
    transfer->id = static_cast<int>(reinterpret_cast<std::uintptr_t>(transfer.get()));
    transfer->download = download;
    transfer->image_limits = opts.image_limits;
    // The URL is copied into a JavaScript string during the call, so the pointer needn't outlast
    // it. `low_speed_time` is in seconds and the script wants milliseconds: 15 becomes 15000.
    bl_fetch_start(transfer->id, download->url.c_str(), static_cast<double>(opts.max_bytes),
                   static_cast<double>(opts.connect_timeout.count()),
                   static_cast<double>(opts.total_timeout.count()), static_cast<double>(opts.low_speed_limit),
                   static_cast<double>(opts.low_speed_time.count()) * 1000.0);
    // There is no easy handle here, so the map is keyed by the transfer's own address.
    void* key = transfer.get();
    transfers_.emplace(key, std::move(transfer));
    // Even a request the browser refuses at once reports no failure here; the next pump finds it
    // ended and passes its error on.
    return {};
}

void Downloader::pump_transfers() {
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        Transfer& transfer = *it->second;
        if (!bl_fetch_poll(transfer.id)) {
            ++it;
            continue;
        }
        // The order matters: `finish` reads status, error and body from the browser's entry, the
        // release drops that entry, and only then may the transfer that holds the id go.
        finish(transfer, 0);
        bl_fetch_release(transfer.id, 0);
        it = transfers_.erase(it);
    }
}

void Downloader::finish(Transfer& transfer, int) {
    Download& d = *transfer.download;
    d.status_ = bl_fetch_status(transfer.id);
    char* error = bl_fetch_error(transfer.id);
    if (error) {
        d.error_ = error;
        std::free(error);
        d.done_ = true;
        return;
    }
    // To fetch, an answer such as 404 is a success, so error statuses are sorted out here and
    // their body is dropped.
    if (d.status_ >= 400) {
        d.error_ = "HTTP " + std::to_string(d.status_);
        d.done_ = true;
        return;
    }
    std::vector<std::uint8_t> body(static_cast<std::size_t>(bl_fetch_size(transfer.id)));
    // An empty body is not copied, but it is still delivered below; for an image it goes to the
    // decoder.
    if (!body.empty()) bl_fetch_copy(transfer.id, body.data());
    // An image is done once decoded; everything else now.
    switch (d.kind) {
        case Download::Kind::Text:
            d.text.assign(body.begin(), body.end());
            d.done_ = true;
            break;
        case Download::Kind::Bytes:
            d.bytes = std::move(body);
            d.done_ = true;
            break;
        // `done_` stays false. The download now counts as pending through `working_`, no longer
        // through `transfers_`.
        case Download::Kind::Image:
            decode_later(transfer.download, std::move(body), transfer.image_limits);
            break;
    }
}

}  // namespace bl

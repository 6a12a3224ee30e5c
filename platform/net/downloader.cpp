/*
 * Takes in download requests and brings each to its end on the main thread. `get` turns away unfit
 * URLs at once, hands file URLs to the worker and gives http(s) ones to the transport's `start`.
 * `pump` first delivers finished jobs from the front of `working_`, then advances the transfers.
 * An image's body comes back through `decode_later` into the same queue, so it takes a further
 * pump to complete.
 */
#include "platform/net/downloader.h"

#include <utility>

#include "platform/image/image_decode.h"
#include "platform/net/url_parts.h"

namespace bl {

// Only the downloads are marked; the entries stay queued and their jobs are not stopped here.
void Downloader::cancel_working() {
    for (Working& work : working_) {
        Download& d = *work.download;
        d.error_ = "download cancelled";
        d.done_ = true;
    }
}

std::shared_ptr<Download> Downloader::get(std::string url, Download::Kind kind, Options opts) {
    auto download = std::make_shared<Download>();
    download->url = std::move(url);
    download->kind = kind;

    // A refused download is done before the caller first sees it, so its error can be read without
    // a pump.
    auto reject = [&](std::string why) {
        download->error_ = std::move(why);
        download->done_ = true;
        return download;
    };

    const std::string& target = download->url;
    // The transports pass the URL on as a C string, which would end at the NUL and so differ from
    // the text checked here.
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
        // The job works on its own copies and never touches the `Download`, whose fields are
        // written on the main thread alone. Its result travels in a `Delivered` until `pump` moves
        // it over.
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
                    // Bytes are kept only beside a decoded image.
                    if (!out.image) out.bytes.clear();
                }
                return out;
            });
        working_.push_back(Working{download, std::move(job)});
        return download;
    }
    if (std::string why = start(download, opts); !why.empty()) return reject(std::move(why));
    return download;
}

void Downloader::pump() {
    // Work asked for in an earlier call, in order; work asked for below waits for the next call.
    worker_.pump();
    // Stops at the first unfinished job, even if later ones are ready: with A still decoding and B
    // done, B waits, which keeps the order of the queue.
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
    pump_transfers();
}

// The body is moved into the job, not copied, and the lambda is mutable so that it can move the
// bytes on into the result.
void Downloader::decode_later(std::shared_ptr<Download> download, std::vector<std::uint8_t> body,
                              const DecodeLimits& limits) {
    // Decoding outside data can take long: never on the frame.
    auto job = worker_.run<Delivered>([bytes = std::move(body), limits]() mutable {
        Delivered out;
        DecodedImage decoded = decode_image(bytes, limits);
        out.image = std::move(decoded.image);
        out.error = std::move(decoded.error);
        // After a failed decode the body goes away with the job, so the download carries just the
        // error.
        if (out.image) out.bytes = std::move(bytes);
        return out;
    });
    working_.push_back(Working{std::move(download), std::move(job)});
}

}  // namespace bl

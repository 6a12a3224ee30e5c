#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/background.h"
#include "platform/engine/routine.h"
#include "platform/image/image_decode.h"

namespace bl {

class Downloader;

/// The state of one download, filled in by `Downloader::pump` on the main
/// thread. Shared by the downloader (until the transfer ends) and whoever
/// started it; nobody has to keep it.
class Download {
public:
    /// What the body is delivered as.
    enum class Kind : std::uint8_t {
        Text,   ///< `text` holds the body
        Bytes,  ///< `bytes` holds the body
        /// `bytes` holds the body and `image` its decoded PNG or JPEG, decoded
        /// off the frame; a body that does not decode within the limits is an error.
        Image,
    };

    std::string url;
    Kind kind = Kind::Bytes;
    std::string text;
    std::vector<std::uint8_t> bytes;
    Texture image;

    /// The transfer has ended, with or without success.
    bool done() const { return done_; }
    /// Why the download failed; empty when it succeeded. On failure `text`,
    /// `bytes` and `image` are empty.
    const std::string& error() const { return error_; }
    /// The final HTTP status code; 0 for file:// and when no answer came.
    long status() const { return status_; }

private:
    friend class Downloader;
    bool done_ = false;
    std::string error_;
    long status_ = 0;
};

/// HTTP(S) downloads driven by the frame loop. `get` only queues a transfer;
/// all work happens in `pump`, which never blocks. Results are delivered in
/// `Download` objects; a download nobody keeps still runs to its end.
class Downloader {
public:
    struct Options {
        /// Also accept file:// URLs (local caches read their own files this way).
        bool allow_file = false;
        /// Bytes; larger bodies (announced or delivered) end the download with an error.
        std::size_t max_bytes = 8u << 20;
        /// Time allowed to connect, per attempt.
        std::chrono::milliseconds connect_timeout{10'000};
        /// Bytes per second; a transfer slower than this for `low_speed_time` is aborted.
        long low_speed_limit = 1;
        /// Seconds of too-slow transfer before it is aborted.
        std::chrono::seconds low_speed_time{15};
        /// Time allowed for the whole transfer, so a trickling server cannot hold it forever.
        std::chrono::milliseconds total_timeout{120'000};
        /// Redirects followed (http and https only) before giving up.
        long max_redirects = 5;
        /// What decoding an image body may cost (Kind::Image).
        DecodeLimits image_limits;
    };

    Downloader();
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    /// Starts a download. URLs with another scheme than http or https (or file
    /// with `opts.allow_file`) come back done at once with an error, untouched.
    /// Local files are read on the worker thread, never on the frame.
    std::shared_ptr<Download> get(std::string url, Download::Kind kind, Options opts);
    std::shared_ptr<Download> get(std::string url, Download::Kind kind) {
        return get(std::move(url), kind, Options{});
    }

    /// Advances every transfer without blocking and completes the finished
    /// ones. Images are decoded on a thread of their own and complete in a
    /// later call, in the order their transfers ended. Call once per frame.
    void pump();

    /// Downloads not yet done (transferring or decoding).
    std::size_t pending() const { return transfers_.size() + working_.size(); }

private:
    struct Transfer;
    struct MultiDeleter {
        void operator()(void* multi) const noexcept;
    };

    /// What work off the frame (reading a local file, decoding an image)
    /// delivers for a download.
    struct Delivered {
        std::string error;
        std::string text;
        std::vector<std::uint8_t> bytes;
        Texture image;
    };
    struct Working {
        std::shared_ptr<Download> download;
        std::shared_ptr<Job<Delivered>> job;
    };

    // The transport's side: libcurl's multi interface on the desktop, the
    // browser's fetch in a web page (download_transport*.cpp).
    /// Starts the transfer of a checked http(s) URL; why not, or empty.
    std::string start(const std::shared_ptr<Download>& download, const Options& opts);
    void pump_transfers();
    /// Ends every transfer, each download done with "download cancelled".
    void cancel_transfers();
    /// The same for the work off the frame.
    void cancel_working();
    void finish(Transfer& transfer, int code);
    /// Decodes an image's body off the frame; it completes in a later pump.
    void decode_later(std::shared_ptr<Download> download, std::vector<std::uint8_t> body,
                      const DecodeLimits& limits);

    std::unique_ptr<void, MultiDeleter> multi_;
    std::unordered_map<void*, std::unique_ptr<Transfer>> transfers_;  // keyed by easy handle
    std::deque<Working> working_;                                     // in the order their transfers ended
    std::size_t received_this_pump_ = 0;  // body bytes taken in by the current pump
    Background worker_;                   // last member: its thread ends before the rest goes
};

/// Waits, inside a timed sequence, until `download` is done:
/// `co_await wait_download(d);` resumes in the first later frame after it ended.
inline WaitAwaiter wait_download(std::shared_ptr<Download> download) {
    return wait_until([d = std::move(download)] { return !d || d->done(); });
}

}  // namespace bl

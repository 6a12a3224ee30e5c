#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace bl::test {

/// One canned answer of `HttpTestServer`, chosen by the request's path.
struct CannedResponse {
    int status = 200;
    std::string reason = "OK";
    /// Extra header lines, sent as "name: value" (Content-Length is added unless omitted).
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// Content-Length to announce instead of the body's size (a larger value
    /// makes a truncated response: the body is sent, then the connection closes).
    std::optional<std::size_t> declared_length;
    /// Send no Content-Length; the body ends when the connection closes.
    bool omit_length = false;
    /// Read the request, then answer nothing until the client or the server goes away.
    bool hang = false;

    /// 200 with `body`.
    static CannedResponse ok(std::string body, std::string content_type = "application/octet-stream");
    /// An error status with a short text body.
    static CannedResponse error(int status, std::string reason);
    /// 302 to `location` (absolute or relative to the server).
    static CannedResponse redirect(std::string location);
    /// Accepts the request and never answers.
    static CannedResponse hanging();
    /// Announces `declared` bytes but sends only `body` and closes.
    static CannedResponse truncated(std::string body, std::size_t declared);
};

/// A tiny HTTP/1.1 server on 127.0.0.1 for tests, so they never leave the
/// machine. It listens on an ephemeral port from construction to destruction,
/// serves every connection on its own thread with the canned response of the
/// request's path (query ignored; unknown paths get 404) and closes each
/// connection after one answer. Responses may be added or replaced at any time.
///
///     HttpTestServer server;
///     server.serve("/feed.json", CannedResponse::ok(R"({"slots":[]})", "application/json"));
///     auto d = downloader.get(server.url("/feed.json"), Download::Kind::Text);
///
/// The destructor wakes hanging connections and joins every thread.
class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    /// Sets the response for `path` (starting with "/").
    void serve(std::string path, CannedResponse response);

    std::uint16_t port() const { return port_; }
    /// "http://127.0.0.1:<port>" followed by `path`.
    std::string url(std::string_view path) const;

    /// Requests received for `path` so far (query ignored).
    std::size_t request_count(std::string_view path) const;
    /// Every request target received so far, in arrival order, query included.
    std::vector<std::string> requests() const;

private:
    /// Owns one file descriptor.
    class UniqueFd {
    public:
        explicit UniqueFd(int fd = -1) : fd_(fd) {}
        ~UniqueFd();
        UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
        UniqueFd& operator=(UniqueFd&& o) noexcept {
            std::swap(fd_, o.fd_);
            return *this;
        }
        int get() const { return fd_; }

    private:
        int fd_;
    };

    void accept_loop();
    void handle(UniqueFd client);
    std::optional<CannedResponse> lookup(const std::string& target);
    bool wait_readable(int fd, int timeout_ms) const;

    UniqueFd listener_;
    UniqueFd wake_read_;  // becomes readable when the server stops
    UniqueFd wake_write_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    std::map<std::string, CannedResponse, std::less<>> responses_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace bl::test

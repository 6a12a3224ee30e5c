/*
 * Answers HTTP requests on the loopback interface from a table of canned responses. One thread
 * accepts connections and hands each to a thread of its own, which reads the request head, logs
 * the target, looks up its path and sends the answer. The table, the log and the list of
 * connection threads are shared under one mutex. Each wait for input also watches a pipe, so one
 * byte written at destruction ends them all.
 */
#include "tests/support/http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace bl::test {

CannedResponse CannedResponse::ok(std::string body, std::string content_type) {
    CannedResponse r;
    r.headers.emplace_back("Content-Type", std::move(content_type));
    r.body = std::move(body);
    return r;
}

CannedResponse CannedResponse::error(int status, std::string reason) {
    CannedResponse r;
    r.status = status;
    // The body takes a copy first, because the next line moves the string away.
    r.body = reason;
    r.reason = std::move(reason);
    r.headers.emplace_back("Content-Type", "text/plain");
    return r;
}

CannedResponse CannedResponse::redirect(std::string location) {
    CannedResponse r;
    r.status = 302;
    r.reason = "Found";
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

CannedResponse CannedResponse::hanging() {
    CannedResponse r;
    r.hang = true;
    return r;
}

CannedResponse CannedResponse::truncated(std::string body, std::size_t declared) {
    CannedResponse r;
    r.body = std::move(body);
    r.declared_length = declared;
    return r;
}

namespace {

// With no "?" find returns npos and substr keeps the whole target; "/a?x=1" becomes "/a".
std::string path_of(const std::string& target) { return target.substr(0, target.find('?')); }

// Sends everything or gives up when the peer has gone; never raises SIGPIPE.
void send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // A send may take only part of the data, so the loop drops what went out and tries again
        // with the rest.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

HttpTestServer::UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

std::pair<int, int> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("test server: pipe failed");
    return {fds[0], fds[1]};
}

}  // namespace

HttpTestServer::HttpTestServer() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (listener_.get() < 0) throw std::runtime_error("test server: socket failed");
    const auto [read_end, write_end] = make_pipe();
    wake_read_ = UniqueFd(read_end);
    wake_write_ = UniqueFd(write_end);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port; getsockname below writes the chosen one back into
    // the address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_.get(), 64) != 0 ||
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, since the loop uses the listener and the pipe at once, and a throw above must
    // not leave a running thread behind.
    acceptor_ = std::thread([this] { accept_loop(); });
}

HttpTestServer::~HttpTestServer() {
    stopping_ = true;
    const char wake = 1;
    // Nobody reads this byte, so the pipe stays readable and wakes every waiting thread, not just
    // the first.
    [[maybe_unused]] const ssize_t n = ::write(wake_write_.get(), &wake, 1);
    // Once the acceptor has ended, no more threads can be added to the list taken below.
    acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    // Joined without the lock, because a connection still in lookup needs the mutex to finish.
    for (auto& t : connections) t.join();
}

void HttpTestServer::serve(std::string path, CannedResponse response) {
    std::lock_guard lock(mutex_);
    responses_.insert_or_assign(std::move(path), std::move(response));
}

std::string HttpTestServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::size_t HttpTestServer::request_count(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(),
                                                  [&](const std::string& t) { return path_of(t) == path; }));
}

std::vector<std::string> HttpTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool HttpTestServer::wait_readable(int fd, int timeout_ms) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeout_ms);
        if (n < 0 && errno == EINTR) continue;
        // A stop wins over pending input; a timeout, where poll returns 0, also gives false.
        if (n <= 0 || (fds[1].revents & POLLIN) != 0) return false;
        // A hangup or error counts as readable, so the caller's next recv reports it instead of
        // the wait going on.
        return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
}

void HttpTestServer::accept_loop() {
    while (!stopping_) {
        if (!wait_readable(listener_.get(), -1)) return;
        UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.get() < 0) continue;
        std::lock_guard lock(mutex_);
        // The thread owns the descriptor and closes it when handle returns. Finished threads stay
        // in the list until the destructor joins them.
        connections_.emplace_back([this, c = std::move(client)]() mutable { handle(std::move(c)); });
    }
}

std::optional<CannedResponse> HttpTestServer::lookup(const std::string& target) {
    std::lock_guard lock(mutex_);
    // Logged before the search, so requests answered with 404 are counted too.
    requests_.push_back(target);
    const auto it = responses_.find(path_of(target));
    if (it == responses_.end()) return std::nullopt;
    // Returned as a copy, so serve may replace the entry while this answer is still being sent.
    return it->second;
}

void HttpTestServer::handle(UniqueFd connection) {
    const int client = connection.get();
    // Read the request head; bodies are not expected (downloads are GETs).
    std::string head;
    char buffer[4096];
    // The blank line that ends the head may arrive split over several reads, so the search covers
    // all the text so far. A head that reaches 64 KiB without one is parsed as it stands.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 64 * 1024) {
        // The five seconds apply to each wait, not to the whole head.
        if (!wait_readable(client, 5000)) {
            return;
        }
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return;
        }
        head.append(buffer, static_cast<std::size_t>(n));
    }

    // "GET /path HTTP/1.1"
    const auto first_space = head.find(' ');
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4. With no space at all, npos + 1 wraps to 0 and this search fails as well.
    const auto second_space = head.find(' ', first_space + 1);
    std::string target = first_space == std::string::npos || second_space == std::string::npos
                             ? std::string("/")
                             : head.substr(first_space + 1, second_space - first_space - 1);

    CannedResponse response = lookup(target).value_or(CannedResponse::error(404, "Not Found"));
    if (response.hang) {
        // Stay silent until the client gives up (read returns 0) or the server stops.
        while (wait_readable(client, -1)) {
            if (::recv(client, buffer, sizeof buffer, 0) <= 0) break;
        }
        return;
    }

    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    if (!response.omit_length) {
        // With a body of 10 bytes and a declared length of 100, the header says 100 and the client
        // sees the stream end 90 bytes short.
        out += "Content-Length: " + std::to_string(response.declared_length.value_or(response.body.size())) +
               "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    send_all(client, out);
    send_all(client, response.body);
    ::shutdown(client, SHUT_WR);
    // Let the client read to the end before the socket goes (a close with
    // unread input would reset the connection and lose the body).
    while (wait_readable(client, 2000)) {
        // Input is thrown away until the client closes, an error occurs, or two seconds pass with
        // nothing arriving.
        if (::recv(client, buffer, sizeof buffer, 0) <= 0) break;
    }
}

}  // namespace bl::test

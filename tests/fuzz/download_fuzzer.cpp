// Serves arbitrary bytes as an HTTP answer, from a server of the target's
// own on the loopback, to the game's downloader, pumped as the frame loop
// pumps it: status lines and headers of any shape, chunked bodies, content
// and transfer codings, bodies cut short or too long, all through the pause
// path of its per-frame budget. The first byte chooses what the download
// is delivered as (text, bytes, an image) and its size cap. Whatever comes,
// the download ends, within a bounded number of pumps; a failure delivers
// nothing, a success no more than the cap (an image, its picture).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net/downloader.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Answers each connection with the current input, then closes it.
class RawServer {
public:
    RawServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        stopping_ = true;
        if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    bool ok() const { return port_ != 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/feed"; }
    void answer_with(std::string bytes) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(bytes);
    }

private:
    void serve() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // The request, up to its blank line (or a little while).
            std::string request;
            char buffer[4096];
            for (int waited = 0; request.find("\r\n\r\n") == std::string::npos && waited < 20; ++waited) {
                pollfd c{client, POLLIN, 0};
                if (::poll(&c, 1, 50) <= 0) continue;
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            std::string answer;
            {
                std::lock_guard lock(mutex_);
                answer = answer_;
            }
            for (std::size_t done = 0; done < answer.size();) {
                const ssize_t n = ::send(client, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::shutdown(client, SHUT_WR);
            // Until the client has read it all and gone: a close with unread input resets.
            for (int waited = 0; waited < 40; ++waited) {
                pollfd c{client, POLLIN, 0};
                if (::poll(&c, 1, 50) > 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0) break;
            }
            ::close(client);
        }
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::string answer_;
    std::thread thread_;
};

RawServer& server() {
    static RawServer s;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!server().ok() || size == 0 || size > (256u << 10)) return 0;
    const auto kind = static_cast<bl::Download::Kind>(data[0] % 3);
    bl::Downloader::Options o;
    o.max_bytes = (data[0] & 0x80u) ? 1024 : (64u << 10);
    o.connect_timeout = std::chrono::milliseconds(2000);
    o.low_speed_time = std::chrono::seconds(2);
    o.total_timeout = std::chrono::milliseconds(4000);
    o.max_redirects = 0;
    o.image_limits.max_side = 256;
    server().answer_with(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    bl::Downloader downloader;
    auto d = downloader.get(server().url(), kind, o);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!d->done() && std::chrono::steady_clock::now() < deadline) {
        downloader.pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    check(d->done());  // the transfer's own time-outs end it first
    const std::size_t got = d->text.size() + d->bytes.size();
    if (!d->error().empty()) {
        check(got == 0 && !d->image);
    } else {
        check(got <= o.max_bytes);
        if (kind == bl::Download::Kind::Image) check(static_cast<bool>(d->image));
    }
    return 0;
}

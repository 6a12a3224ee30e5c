#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace desktop {

/// Whether a link may leave the game: http and https only, no blanks or
/// control characters, and short enough to be a store link.
bool openable_url(std::string_view url);

/// Hands links to the desktop's opener (`xdg-open URL`, started with an
/// argument vector, never through a shell). Children are reaped as they end.
class UrlOpener {
public:
    /// The opener of a web page: the browser's own new tab.
    static constexpr std::string_view kBrowserTab = "window.open";
    /// `program`: the opener, looked up on PATH.
    explicit UrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    /// Opens `url` if openable_url allows it; false with `why` otherwise.
    bool open(const std::string& url, std::string& why);
    /// Reaps openers that have ended; call now and then. Returns a line for
    /// each that failed (xdg-open finds no browser, say).
    std::vector<std::string> reap();

private:
    std::string program_;
    static constexpr int kMaxChildren = 16;
    int children_[kMaxChildren] = {};
    int count_ = 0;
};

}  // namespace desktop

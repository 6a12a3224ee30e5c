/*
 * Judges links as text, without opening them or looking anything up, and makes text fit for one
 * log line. The checks are independent of each other: a link can be openable and still have a host
 * that never resolves. Letters are lowered by ASCII range alone, so the locale has no say.
 */
#include "game/promo/promo_links.h"

#include <string>

namespace promo {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

bool is_openable_link(std::string_view url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    const auto sep = url.find("://");
    if (sep == std::string_view::npos || sep + 3 >= url.size()) return false;
    const std::string scheme = lower(url.substr(0, sep));
    return scheme == "http" || scheme == "https" || scheme == "market";
}

std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

bool never_resolves(std::string_view url) {
    const auto sep = url.find("://");
    if (sep == std::string_view::npos) return false;
    std::string_view host = url.substr(sep + 3);
    // The path goes first, so an "@" or ":" inside it is not taken for part of the host.
    host = host.substr(0, host.find_first_of("/?#"));
    if (auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    if (!host.empty() && host.front() == '[') return false;  // an IPv6 literal
    host = host.substr(0, host.find(':'));
    std::string h = lower(host);
    while (!h.empty() && h.back() == '.') h.pop_back();
    constexpr std::string_view tld = "invalid";
    if (h == tld) return true;
    // The dot test keeps whole labels: "a.invalid" matches, "xinvalid" does not.
    return h.size() > tld.size() && h.compare(h.size() - tld.size(), tld.size(), tld) == 0 &&
           h[h.size() - tld.size() - 1] == '.';
}

}  // namespace promo

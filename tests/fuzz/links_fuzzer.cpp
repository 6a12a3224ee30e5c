// Puts arbitrary bytes through the filters a link passes before the game
// hands it to the system: the feed's links (web or store links), the host
// that never resolves, and the desktop's opener (web links only). A link let
// through holds no blank or control byte that could become another argument,
// has a scheme the filter names, and what the desktop opens the feed would
// open too; a log line made of it holds no control character.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/promo/promo_links.h"

#ifdef BRISKLANE_HAS_DESKTOP
#include "app/desktop/url_opener.h"
#endif

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const bool feed = promo::is_openable_link(url);
    if (feed) {
        for (unsigned char c : url) check(c > 0x20 && c != 0x7f);
        const std::string scheme = lower(url.substr(0, url.find("://")));
        check(scheme == "http" || scheme == "https" || scheme == "market");
        check(url.size() > scheme.size() + 3);
    }
    // The same link in other letters is the same link.
    const std::string upper = [&] {
        std::string u(url);
        for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return u;
    }();
    check(promo::is_openable_link(upper) == feed);
    (void)promo::never_resolves(url);
    const std::string shown = promo::printable(url);
    check(shown.size() == url.size());
    for (unsigned char c : shown) check(c >= 0x20 && c != 0x7f);
#ifdef BRISKLANE_HAS_DESKTOP
    if (desktop::openable_url(url)) {
        check(feed);
        check(url.size() <= 2048);
        const std::string scheme = lower(url.substr(0, url.find("://")));
        check(scheme == "http" || scheme == "https");
    }
#endif
    return 0;
}

// Parses arbitrary bytes as the desktop settings file: the parser accepts the
// text or says why on one line, and what it accepts writes back as a file that
// reads as the same settings. Without the desktop front end there is nothing
// to parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#ifdef BRISKLANE_HAS_DESKTOP
#include "app/desktop/settings.h"
#endif

namespace {

[[maybe_unused]] void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef BRISKLANE_HAS_DESKTOP
    const std::string text(reinterpret_cast<const char*>(data), size);
    desktop::Settings settings;
    std::string why;
    if (!desktop::parse_settings(text, settings, why)) {
        check(!why.empty());
        check(why.find('\n') == std::string::npos);
        check(settings == desktop::Settings{});  // nothing half read
        return 0;
    }
    desktop::Settings again;
    std::string why_again;
    check(desktop::parse_settings(desktop::format_settings(settings), again, why_again));
    check(again == settings);
#else
    (void)data;
    (void)size;
#endif
    return 0;
}

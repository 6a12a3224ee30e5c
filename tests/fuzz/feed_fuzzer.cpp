// Feeds arbitrary bytes as the cross-promotion feed text through every pass
// the manager runs on it: parsing, the reversed main feed, the grouping,
// completeness and choice passes with their re-run, the backscreen list pass
// with its re-run and shuffle, and the banner file names of every image URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>

#include "game/promo/banner_cache.h"
#include "game/promo/ias_feed.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    promo::MainRules rules;
    rules.bundle_id = "com.Quillfen.Brisklane";
    rules.installed = {"com.quillfen.a", "com.crestel.b", "="};
    rules.stored = {true, true, false, true, false};
    std::map<int, int> positions{{1, 3}, {2, -4}, {7, 2147483647}};
    const promo::RotationStore rotation{[&](int s) { return positions.count(s) ? positions[s] : 0; },
                                        [&](int s, int p) { positions[s] = p; }};
    unsigned seed = 1;
    auto random_range = [&seed](int low, int high) {
        seed = seed * 1103515245u + 12345u;
        return high <= low ? low : low + static_cast<int>(seed % static_cast<unsigned>(high - low));
    };

    for (int limit : {3, 0}) {
        const auto result = promo::run_feed_passes(text, rules, limit, rotation, random_range);
        // Main: one banner slot per screen; a re-run at most.
        check(result.main.urls.size() == result.main.image_urls.size());
        check(result.main.urls.size() <= 9);
        check(result.main_runs <= 2);
        check(result.backscreen_runs <= 2);
        check(result.backscreen_urls.size() == result.backscreen_image_urls.size());
        check(result.backscreen_urls.size() <= promo::max_feed_entries);
        for (const auto& imgurl : result.backscreen_image_urls) {
            const auto url = promo::split_image_url(imgurl);
            const auto name = promo::cache_file_name(url.base, url.timestamp);
            check(promo::is_cache_file_name(name.full));
            check(name.full.find('/') == std::string::npos && name.full.find("..") == std::string::npos);
        }
    }
    // The image URL and package-list readers on the raw text, too.
    const auto url = promo::split_image_url(text);
    check(promo::is_cache_file_name(promo::cache_file_name(url.base, url.timestamp).full));
    if (auto names = promo::package_names(text)) {
        for (const auto& n : *names) check(!n.empty());
    }
    return 0;
}

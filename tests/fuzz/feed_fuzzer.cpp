// Feeds arbitrary bytes as the cross-promotion feed text through the
// manager's own sequences: parsing, the reversed main feed, the grouping,
// completeness and choice passes with their re-run, the backscreen list pass
// with its re-run and the shuffle, and the banner file names of every image URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    promo::Positions positions{3, -4, 0, 0, 0, 0, 2147483647, 0, 0};
    unsigned seed = 1;
    auto random_range = [&seed](int low, int high) {
        seed = seed * 1103515245u + 12345u;
        return high <= low ? low : low + static_cast<int>(seed % static_cast<unsigned>(high - low));
    };

    // Main: one banner slot per screen; a re-run at most.
    if (const auto main = promo::parse_feed_for(promo::FeedSet::Main, text); main.root) {
        const auto sequence = promo::main_sequence(*main.root, rules, {}, positions);
        check(!sequence.runs.empty() && sequence.runs.size() <= 2);
        const auto& choice = sequence.runs.back().passes.choice;
        check(choice.urls.size() == choice.image_urls.size());
        check(choice.urls.size() <= 9);
        for (const auto& run : sequence.runs)
            for (const auto& [screen, position] : run.writes) check(screen >= 1 && screen <= 9);
    }
    const auto back = promo::parse_feed_for(promo::FeedSet::Backscreen, text);
    for (int limit : {3, 0}) {
        if (!back.root) break;
        auto sequence = promo::backscreen_sequence(*back.root, rules.installed, false, limit, {}, {});
        check(!sequence.runs.empty() && sequence.runs.size() <= 2);
        auto& urls = sequence.runs.back().urls;
        auto& image_urls = sequence.runs.back().image_urls;
        promo::shuffle_in_step(urls, image_urls, random_range);
        check(urls.size() == image_urls.size());
        check(urls.size() <= promo::max_feed_entries);
        for (const auto& imgurl : image_urls) {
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

/*
 * Translates kinds, states, positions and banner sizes to and from the console's words. Kinds and
 * positions each use one table for both directions, so a printed word reads back as the same
 * value. Unknown words give an empty optional.
 */
#include "platform/ads/ad_types.h"

#include <array>
#include <charconv>
#include <utility>

namespace bl::ads {

namespace {
// The array length must match the rows: a spare slot would be zero-filled and make an empty word
// parse as the first kind.
constexpr std::array<std::pair<AdKind, std::string_view>, 4> kKinds{{
    {AdKind::interstitial, "interstitial"},
    {AdKind::banner, "banner"},
    {AdKind::rewarded, "rewarded"},
    {AdKind::rewarded_interstitial, "rewardedinterstitial"},
}};
constexpr std::array<std::pair<AdPosition, std::string_view>, 7> kPositions{{
    {AdPosition::top, "top"},
    {AdPosition::bottom, "bottom"},
    {AdPosition::top_left, "top-left"},
    {AdPosition::top_right, "top-right"},
    {AdPosition::bottom_left, "bottom-left"},
    {AdPosition::bottom_right, "bottom-right"},
    {AdPosition::center, "center"},
}};

// The number must fill the whole text, so `50px`, an empty text, a negative number and one too
// large for int are all refused.
std::optional<int> whole(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}
}  // namespace

std::string_view kind_word(AdKind kind) {
    for (auto& [k, w] : kKinds)
        if (k == kind) return w;
    return "?";
}

std::optional<AdKind> parse_kind(std::string_view word) {
    for (auto& [k, w] : kKinds)
        if (w == word) return k;
    return std::nullopt;
}

std::string_view state_word(AdState state) {
    switch (state) {
        case AdState::loading: return "loading";
        case AdState::loaded: return "loaded";
        case AdState::failed: return "failed";
        case AdState::showing: return "showing";
        case AdState::closed: return "closed";
        case AdState::destroyed: return "destroyed";
    }
    return "?";
}

std::string_view position_word(AdPosition position) {
    for (auto& [p, w] : kPositions)
        if (p == position) return w;
    return "?";
}

std::optional<AdPosition> parse_position(std::string_view word) {
    for (auto& [p, w] : kPositions)
        if (w == word) return p;
    return std::nullopt;
}

std::string AdSize::word() const {
    // Tested first because a smart size holds zeros and would otherwise print as `0x0`.
    if (smart) return "smart";
    return std::to_string(width) + "x" + std::to_string(height);
}

std::optional<AdSize> AdSize::parse(std::string_view word) {
    if (word == "smart") return smart_banner();
    // Splits at the first `x`: `320x50` gives 320 and 50, while `320x50x2` leaves `50x2` for the
    // height, which `whole` refuses.
    auto x = word.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto w = whole(word.substr(0, x));
    auto h = whole(word.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return custom(*w, *h);
}

}  // namespace bl::ads

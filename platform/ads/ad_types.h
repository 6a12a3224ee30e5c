#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bl::ads {

/// The kinds of advertisement the SDK serves. Each kind numbers its objects
/// with its own serial counter, from 1, per run of the app.
enum class AdKind { interstitial, banner, rewarded, rewarded_interstitial };

/// Where an advertisement object stands. A new object counts as loading.
enum class AdState { loading, loaded, failed, showing, closed, destroyed };

/// `interstitial`, `banner`, `rewarded`, `rewardedinterstitial` (the console's words).
std::string_view kind_word(AdKind kind);
std::optional<AdKind> parse_kind(std::string_view word);
/// `loading`, `loaded`, `failed`, `showing`, `closed`, `destroyed`.
std::string_view state_word(AdState state);

/// The SDK's anchored banner positions.
enum class AdPosition { top, bottom, top_left, top_right, bottom_left, bottom_right, center };

/// `top`, `bottom`, `top-left`, `top-right`, `bottom-left`, `bottom-right`, `center`.
std::string_view position_word(AdPosition position);
std::optional<AdPosition> parse_position(std::string_view word);

/// A banner size in the SDK's density-independent pixels, or the smart banner
/// (full screen width, height chosen by the SDK).
struct AdSize {
    int width = 320;
    int height = 50;
    bool smart = false;

    static constexpr AdSize banner() { return {320, 50, false}; }
    static constexpr AdSize medium_rectangle() { return {300, 250, false}; }
    static constexpr AdSize full_banner() { return {468, 60, false}; }
    static constexpr AdSize leaderboard() { return {728, 90, false}; }
    static constexpr AdSize smart_banner() { return {0, 0, true}; }
    static constexpr AdSize custom(int w, int h) { return {w, h, false}; }

    /// `WxH` or `smart`.
    std::string word() const;
    /// Reads `WxH` (whole, non-negative numbers) or `smart`.
    static std::optional<AdSize> parse(std::string_view word);
    bool operator==(const AdSize&) const = default;
};

/// What an event hands its handlers besides the sender. The game reads none of it.
struct EventArgs {
    std::string message;  ///< the reason of a failure; empty otherwise
};

/// The reward granted by a rewarded advertisement.
struct Reward {
    std::string type = "coins";
    double amount = 1;
};

/// Why a class-wide load produced no advertisement.
struct AdError {
    std::string message;
};

}  // namespace bl::ads

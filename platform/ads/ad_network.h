#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ads/ad_request.h"
#include "platform/ads/ad_types.h"
#include "platform/ads/banner_view.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/ads/rewarded_ad.h"
#include "platform/ads/rewarded_interstitial_ad.h"

namespace bl {
class Engine;
}

namespace bl::ads {

/// The advertising SDK's entry point and the simulated ad network behind it,
/// one per run of the app (an engine service; own it through a shared pointer,
/// as `Engine::provide` does, or the objects it makes cannot reach it).
///
/// Every event and callback is delivered on the main thread, in the order the
/// network reports it: from `pump` (the frame hook, which runs also while the
/// game is suspended) or, for the controls below called between frames, at
/// once. A full-screen advertisement on screen suspends the engine until it
/// closes. Every SDK call is recorded for the console's `ads calls`.
class AdNetwork : public std::enable_shared_from_this<AdNetwork> {
public:
    /// How loads complete.
    enum class FillMode {
        automatic,  ///< every load succeeds in the frame after it was asked for
        manual,     ///< loads wait for `complete_load`
        simulated,  ///< after `latency`, filled with probability `fill_rate`
    };
    struct Settings {
        FillMode fill = FillMode::automatic;
        double fill_rate = 1;   ///< 0..1, for FillMode::simulated
        double latency = 1;     ///< seconds of real time a load takes, for FillMode::simulated
        bool reachable = true;  ///< answer of the network-reachability query
    };
    /// The full-screen advertisement on screen.
    struct OnScreen {
        AdKind kind;
        int serial;
        double since;  ///< seconds of real time at which it came on screen
        bool earned;   ///< its reward has been granted
    };

    explicit AdNetwork(Engine& engine, std::uint32_t seed = 1);
    ~AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    Settings settings;

    // --- The SDK ------------------------------------------------------------
    /// Initialises the SDK; `on_done` runs when the network reports back.
    void initialize(std::function<void()> on_done);
    /// The platform's network-reachability query.
    bool network_reachable() const { return settings.reachable; }
    std::shared_ptr<InterstitialAd> create_interstitial(std::string ad_unit_id);
    /// A banner of an SDK size anchored at `position`.
    std::shared_ptr<BannerView> create_banner(std::string ad_unit_id, AdSize size, AdPosition position);
    /// A banner of a custom size with its top left at `x`, `y` (SDK pixels).
    std::shared_ptr<BannerView> create_banner(std::string ad_unit_id, AdSize size, int x, int y);
    std::shared_ptr<RewardedAd> create_rewarded(std::string ad_unit_id);
    /// The class-wide rewarded-interstitial load: `done` gets the advertisement or an error.
    void load_rewarded_interstitial(std::string ad_unit_id, const AdRequest& request,
                                    RewardedInterstitialAd::LoadCallback done);

    // --- The frame hook -------------------------------------------------------
    /// Delivers queued events and completes the loads that are due.
    void pump();

    // --- Controls for the console and the desktop front end -------------------
    std::optional<OnScreen> on_screen() const;
    /// The full-screen advertisement on screen, or null.
    std::shared_ptr<AdObject> screen_ad() const { return screen_; }
    /// The rewarded advertisement on screen grants its reward; false when none
    /// is on screen or it already granted it.
    bool earn();
    /// The full-screen advertisement on screen closes; false when none is.
    bool close();
    /// The rewarded advertisement on screen fails to show (a rewarded
    /// interstitial: fails to present); false when none is.
    bool fail_show();
    bool has_pending_load(const AdObject& ad) const;
    /// Completes the pending load of `ad`; false when it has none.
    bool complete_load(const AdObject& ad, bool ok);
    /// The same for the object of that kind and serial, held by the game or dropped.
    bool complete_load(AdKind kind, int serial, bool ok);
    /// Completes the oldest pending class-wide rewarded-interstitial load.
    bool complete_rewarded_interstitial_load(bool ok);
    std::size_t pending_loads() const { return pending_.size(); }
    /// Banners loaded and visible, in creation order (for the front end to draw).
    std::vector<std::shared_ptr<BannerView>> visible_banners() const;
    /// Banners that hold their place on screen: visible, or loading while not
    /// hidden (a layout keeps the place free so that it does not jump when the
    /// banner arrives), in creation order.
    std::vector<std::shared_ptr<BannerView>> placed_banners() const;
    /// SDK calls since the last drain, without the console's `ads: ` prefix.
    std::vector<std::string> drain_calls();
    /// At most this many calls are kept between drains; older ones are dropped.
    static constexpr std::size_t kMaxCalls = 50000;

    // --- Used by the advertisement objects ------------------------------------
    void load(AdObject& ad, const AdRequest& request);
    void show(InterstitialAd& ad);
    void show(RewardedAd& ad);
    void show(RewardedInterstitialAd& ad, RewardedInterstitialAd::RewardCallback on_reward);
    void set_visible(BannerView& banner, bool visible);
    void destroy(AdObject& ad);

private:
    struct Pending {
        std::shared_ptr<AdObject> ad;  ///< null for a class-wide rewarded-interstitial load
        std::string ad_unit_id;
        RewardedInterstitialAd::LoadCallback done;
        std::int64_t frame = 0;  ///< frame in which it was asked for
        double due = 0;          ///< real time at which a simulated load completes
        bool fills = true;       ///< outcome of a simulated load
    };

    int next_serial(AdKind kind);
    void record(std::string call);
    void post(std::function<void()> event);
    void deliver();
    void deliver_if_between_frames();
    Pending make_pending(std::shared_ptr<AdObject> ad);
    void finish(Pending p, bool ok);
    /// Finishes the pending load at `it` (false at the end) and delivers its
    /// events at once when no frame is running.
    bool complete_pending(std::vector<Pending>::iterator it, bool ok);
    bool due(const Pending& p) const;
    void put_on_screen(std::shared_ptr<AdObject> ad);
    void take_off_screen();
    static std::string npa_word(const AdRequest& r);

    Engine& engine_;
    std::mt19937 random_;
    int serials_[4] = {0, 0, 0, 0};
    std::deque<std::string> calls_;
    std::deque<std::function<void()>> queue_;
    bool delivering_ = false;
    std::vector<Pending> pending_;  // in request order
    std::shared_ptr<AdObject> screen_;
    double screen_since_ = 0;
    bool screen_earned_ = false;
    RewardedInterstitialAd::RewardCallback screen_reward_;
    std::vector<std::weak_ptr<BannerView>> banners_;
};

}  // namespace bl::ads

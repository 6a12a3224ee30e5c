/*
 * Simulates an advertisement SDK: it hands out ad objects, completes their loads and puts one
 * full-screen ad at a time on screen. Loads wait in a pending list until they are due or completed
 * by hand. Object states change at once, but handlers run later from one first-in, first-out
 * queue, which pump or a call made between frames empties. While a full-screen ad is up, the
 * engine is suspended. SDK calls are also noted as text, refused ones included, for a caller to
 * drain.
 */
#include "platform/ads/ad_network.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace bl::ads {

namespace {
const EventArgs kNoArgs{};
const Reward kReward{};
}  // namespace

AdNetwork::AdNetwork(Engine& engine, std::uint32_t seed) : engine_(engine), random_(seed) {}

// Objects the game still holds outlive the network; they reach it through a
// weak pointer and do nothing once it is gone. The engine is not touched here:
// it may be ending too.
AdNetwork::~AdNetwork() = default;

// Serials count per kind and start at 1, so the first banner and the first interstitial both get
// 1.
int AdNetwork::next_serial(AdKind kind) { return ++serials_[static_cast<int>(kind)]; }

void AdNetwork::record(std::string call) {
    // The oldest entry makes room, so an undrained log keeps the latest kMaxCalls calls.
    if (calls_.size() >= kMaxCalls) calls_.pop_front();
    calls_.push_back(std::move(call));
}

std::vector<std::string> AdNetwork::drain_calls() {
    std::vector<std::string> out(std::make_move_iterator(calls_.begin()),
                                 std::make_move_iterator(calls_.end()));
    calls_.clear();
    return out;
}

std::string AdNetwork::npa_word(const AdRequest& r) {
    auto v = r.extra("npa");
    return "npa=" + (v ? *v : std::string("none"));
}

// --- Delivery ------------------------------------------------------------------

void AdNetwork::post(std::function<void()> event) { queue_.push_back(std::move(event)); }

void AdNetwork::deliver() {
    // A handler may make SDK calls whose events join the queue; they are
    // delivered in this same pass, after everything reported before them.
    if (delivering_) return;
    // A handler that ends up back in this function returns at the check above; the loop already
    // running picks up what it queued.
    delivering_ = true;
    while (!queue_.empty()) {
        // The event leaves the queue before it runs, because its handler may append to the queue.
        auto event = std::move(queue_.front());
        queue_.pop_front();
        event();
    }
    delivering_ = false;
}

void AdNetwork::deliver_if_between_frames() {
    // Inside a frame the events stay queued, so handlers do not run in the middle of frame work.
    if (!engine_.in_frame()) deliver();
}

void AdNetwork::pump() {
    // Events already queued go out before new load results. A load started by one of these
    // handlers bears the current frame number, so it is not due in this same pass.
    deliver();
    std::vector<Pending> ready;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (due(*it)) {
            ready.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& p : ready) {
        // Only simulated mode can fail a load here, by the outcome drawn when it was requested.
        bool ok = settings.fill == FillMode::simulated ? p.fills : true;
        finish(std::move(p), ok);
    }
    deliver();
}

bool AdNetwork::due(const Pending& p) const {
    // Even with zero latency a load never completes in the frame that asked for it.
    if (engine_.clock().frame <= p.frame) return false;
    switch (settings.fill) {
        case FillMode::automatic: return true;
        // Manual loads wait for one of the complete functions.
        case FillMode::manual: return false;
        case FillMode::simulated: return engine_.real_time() >= p.due;
    }
    return false;
}

// --- The SDK -------------------------------------------------------------------

void AdNetwork::initialize(std::function<void()> on_done) {
    record("init");
    // The callback is queued, not called from here, so the caller finishes its own work first.
    if (on_done) post(std::move(on_done));
}

std::shared_ptr<InterstitialAd> AdNetwork::create_interstitial(std::string ad_unit_id) {
    // The ad gets a weak pointer to the network, which works only while the network itself is
    // owned by a shared_ptr.
    auto ad = std::make_shared<InterstitialAd>(AdKey{}, weak_from_this(), next_serial(AdKind::interstitial),
                                               std::move(ad_unit_id));
    record(ad->label() + " create id=" + ad->ad_unit_id());
    return ad;
}

std::shared_ptr<BannerView> AdNetwork::create_banner(std::string ad_unit_id, AdSize size,
                                                     AdPosition position) {
    auto b = std::make_shared<BannerView>(AdKey{}, weak_from_this(), next_serial(AdKind::banner),
                                          std::move(ad_unit_id), size, position, 0, 0);
    record(b->label() + " create id=" + b->ad_unit_id() + " size=" + size.word() +
           " pos=" + std::string(position_word(position)));
    // The list holds weak pointers and does not keep banners alive; entries whose banner is gone
    // are cleared whenever a new one is made.
    std::erase_if(banners_, [](const std::weak_ptr<BannerView>& w) { return w.expired(); });
    banners_.push_back(b);
    return b;
}

std::shared_ptr<BannerView> AdNetwork::create_banner(std::string ad_unit_id, AdSize size, int x, int y) {
    // No named position marks a banner placed by coordinates; the other overload passes a position
    // and zero coordinates.
    auto b = std::make_shared<BannerView>(AdKey{}, weak_from_this(), next_serial(AdKind::banner),
                                          std::move(ad_unit_id), size, std::nullopt, x, y);
    record(b->label() + " create id=" + b->ad_unit_id() + " size=" + size.word() +
           " at=" + std::to_string(x) + "," + std::to_string(y));
    std::erase_if(banners_, [](const std::weak_ptr<BannerView>& w) { return w.expired(); });
    banners_.push_back(b);
    return b;
}

std::shared_ptr<RewardedAd> AdNetwork::create_rewarded(std::string ad_unit_id) {
    auto ad = std::make_shared<RewardedAd>(AdKey{}, weak_from_this(), next_serial(AdKind::rewarded),
                                           std::move(ad_unit_id));
    record(ad->label() + " create id=" + ad->ad_unit_id());
    return ad;
}

AdNetwork::Pending AdNetwork::make_pending(std::shared_ptr<AdObject> ad) {
    Pending p;
    p.ad = std::move(ad);
    p.frame = engine_.clock().frame;
    if (settings.fill == FillMode::simulated) {
        double latency = std::max(0.0, settings.latency);
        p.due = engine_.real_time() + latency;
        std::uniform_real_distribution<double> u(0.0, 1.0);
        // The outcome is settled at request time. The draw lies in [0, 1), so a rate of 0 never
        // fills and 1 always does; at 0.8 a draw of 0.85 fails. The same seed and the same order
        // of loads repeat the same outcomes.
        p.fills = u(random_) < settings.fill_rate;
    } else {
        p.due = engine_.real_time();
    }
    return p;
}

void AdNetwork::load_rewarded_interstitial(std::string ad_unit_id, const AdRequest& request,
                                           RewardedInterstitialAd::LoadCallback done) {
    record("rewardedinterstitial load id=" + ad_unit_id + " " + npa_word(request));
    // A null ad marks this kind of load: finish and the completing functions recognise it by that.
    Pending p = make_pending(nullptr);
    p.ad_unit_id = std::move(ad_unit_id);
    p.done = std::move(done);
    pending_.push_back(std::move(p));
}

void AdNetwork::load(AdObject& ad, const AdRequest& request) {
    record(ad.label() + " load " + npa_word(request));
    // A destroyed object, or one on screen, takes no new load.
    if (ad.state_ == AdState::destroyed || screen_.get() == &ad) return;
    // One pending load per object: a new load replaces the one in flight.
    std::erase_if(pending_, [&](const Pending& p) { return p.ad.get() == &ad; });
    // A fill the ad already had is given up here: it cannot be shown again until this load
    // succeeds.
    ad.state_ = AdState::loading;
    pending_.push_back(make_pending(ad.shared_from_this()));
}

void AdNetwork::finish(Pending p, bool ok) {
    if (!p.ad) {
        // The class-wide rewarded-interstitial load: the object exists only once filled.
        std::shared_ptr<RewardedInterstitialAd> ad;
        if (ok) {
            // The object and its serial come into being only on success, so failed loads leave no
            // gap in the numbering.
            ad = std::make_shared<RewardedInterstitialAd>(AdKey{}, weak_from_this(),
                                                          next_serial(AdKind::rewarded_interstitial),
                                                          std::move(p.ad_unit_id));
            ad->state_ = AdState::loaded;
            record(ad->label() + " loaded");
        }
        if (p.done) {
            post([done = std::move(p.done), ad, ok] {
                if (ok) done(ad, std::nullopt);
                else done(nullptr, AdError{"No fill."});
            });
        }
        return;
    }
    AdObject& ad = *p.ad;
    if (ad.state_ == AdState::destroyed) return;
    if (ok) {
        auto* banner = ad.kind() == AdKind::banner ? static_cast<BannerView*>(&ad) : nullptr;
        // A banner told to show while still loading only had its flag set; the fill now puts it on
        // screen.
        ad.state_ = banner && banner->visible_ ? AdState::showing : AdState::loaded;
    } else {
        ad.state_ = AdState::failed;
    }
    post([ad = std::move(p.ad), ok] {
        // Checked again at delivery, since an earlier event in the queue may have destroyed the ad
        // after its load finished.
        if (ad->state_ == AdState::destroyed) return;
        ad->raise_load_result(ok, ok ? kNoArgs : EventArgs{"No fill."});
    });
}

// --- Showing ---------------------------------------------------------------------

void AdNetwork::put_on_screen(std::shared_ptr<AdObject> ad) {
    ad->state_ = AdState::showing;
    // This shared pointer keeps the ad alive while it is on screen, even if the game lets go of
    // its own.
    screen_ = std::move(ad);
    screen_since_ = engine_.real_time();
    screen_earned_ = false;
    engine_.set_suspended(true);
}

void AdNetwork::take_off_screen() {
    // The ad's state is left alone here; close, fail_show and destroy each set their own final
    // state before or after this.
    screen_.reset();
    screen_reward_ = nullptr;
    screen_earned_ = false;
    engine_.set_suspended(false);
}

void AdNetwork::show(InterstitialAd& ad) {
    record(ad.label() + " show");
    // Shown only as a fresh fill: not before its load, not twice, not over another.
    if (ad.state_ != AdState::loaded || screen_) return;
    auto self = std::static_pointer_cast<InterstitialAd>(ad.shared_from_this());
    put_on_screen(self);
    post([self] {
        if (self->state() != AdState::destroyed) self->opening.raise(self, kNoArgs);
    });
}

void AdNetwork::show(RewardedAd& ad) {
    record(ad.label() + " show");
    auto self = std::static_pointer_cast<RewardedAd>(ad.shared_from_this());
    // A destroyed ad is refused silently, while any other refusal reports through failed_to_show.
    if (ad.state_ == AdState::destroyed) return;
    if (ad.state_ != AdState::loaded || screen_) {
        std::string why = screen_ ? "Another advertisement is on screen." : "The advertisement is not ready.";
        post([self, why] { self->failed_to_show.raise(self, EventArgs{why}); });
        return;
    }
    put_on_screen(self);
    post([self] { self->opening.raise(self, kNoArgs); });
}

void AdNetwork::show(RewardedInterstitialAd& ad, RewardedInterstitialAd::RewardCallback on_reward) {
    record(ad.label() + " show");
    auto self = std::static_pointer_cast<RewardedInterstitialAd>(ad.shared_from_this());
    // These objects are created already loaded, so any other state means this one has been used
    // up.
    if (ad.state_ != AdState::loaded || screen_) {
        std::string why =
            screen_ ? "Another advertisement is on screen." : "The advertisement was already shown.";
        post([self, why] { self->failed_to_present.raise(self, EventArgs{why}); });
        return;
    }
    put_on_screen(self);
    screen_reward_ = std::move(on_reward);
    post([self] {
        self->presented.raise(self, kNoArgs);
        self->paid.raise(self, kNoArgs);
    });
}

void AdNetwork::set_visible(BannerView& banner, bool visible) {
    record(banner.label() + (visible ? " show" : " hide"));
    if (banner.state_ == AdState::destroyed) return;
    banner.visible_ = visible;
    // Visibility moves a banner only between loaded and showing. In other states just the flag is
    // kept, for the next fill to read.
    if (visible && banner.state_ == AdState::loaded) banner.state_ = AdState::showing;
    if (!visible && banner.state_ == AdState::showing) banner.state_ = AdState::loaded;
}

void AdNetwork::destroy(AdObject& ad) {
    record(ad.label() + " destroy");
    if (ad.state_ == AdState::destroyed) return;
    ad.state_ = AdState::destroyed;
    // Without its pending entry the load can no longer finish, so no result is reported for it.
    std::erase_if(pending_, [&](const Pending& p) { return p.ad.get() == &ad; });
    // Destroying the ad on screen resumes the engine without raising a closed event.
    if (screen_.get() == &ad) take_off_screen();
}

std::optional<AdNetwork::OnScreen> AdNetwork::on_screen() const {
    if (!screen_) return std::nullopt;
    return OnScreen{screen_->kind(), screen_->serial(), screen_since_, screen_earned_};
}

bool AdNetwork::earn() {
    // One showing earns at most one reward.
    if (!screen_ || screen_earned_) return false;
    if (screen_->kind() == AdKind::rewarded) {
        auto ad = std::static_pointer_cast<RewardedAd>(screen_);
        post([ad] { ad->user_earned_reward.raise(ad, kNoArgs); });
    } else if (screen_->kind() == AdKind::rewarded_interstitial) {
        // The callback is copied into the event, so closing the ad before delivery does not lose
        // the reward. With no callback the reward still counts as earned.
        if (screen_reward_) post([cb = screen_reward_] { cb(kReward); });
    } else {
        return false;
    }
    screen_earned_ = true;
    deliver_if_between_frames();
    return true;
}

bool AdNetwork::close() {
    if (!screen_) return false;
    // This copy keeps the ad alive once the screen lets go of it.
    auto ad = screen_;
    ad->state_ = AdState::closed;
    // The screen is cleared before any handler runs, so a closed handler can show the next ad
    // straight away. A reward earned earlier is ahead in the queue and arrives first.
    take_off_screen();
    switch (ad->kind()) {
        case AdKind::interstitial: {
            auto i = std::static_pointer_cast<InterstitialAd>(ad);
            post([i] { i->closed.raise(i, kNoArgs); });
            break;
        }
        case AdKind::rewarded: {
            auto r = std::static_pointer_cast<RewardedAd>(ad);
            post([r] { r->closed.raise(r, kNoArgs); });
            break;
        }
        case AdKind::rewarded_interstitial: {
            auto r = std::static_pointer_cast<RewardedInterstitialAd>(ad);
            post([r] { r->dismissed.raise(r, kNoArgs); });
            break;
        }
        case AdKind::banner: break;
    }
    deliver_if_between_frames();
    return true;
}

bool AdNetwork::fail_show() {
    if (!screen_) return false;
    auto ad = screen_;
    if (ad->kind() == AdKind::rewarded) {
        auto r = std::static_pointer_cast<RewardedAd>(ad);
        post([r] { r->failed_to_show.raise(r, EventArgs{"The advertisement failed to show."}); });
    } else if (ad->kind() == AdKind::rewarded_interstitial) {
        auto r = std::static_pointer_cast<RewardedInterstitialAd>(ad);
        post([r] { r->failed_to_present.raise(r, EventArgs{"The advertisement failed to present."}); });
    } else {
        // Kinds without a show-failure event are refused, and the ad stays on screen unchanged.
        return false;
    }
    ad->state_ = AdState::failed;
    take_off_screen();
    deliver_if_between_frames();
    return true;
}

// --- Completing loads by hand ------------------------------------------------------

bool AdNetwork::has_pending_load(const AdObject& ad) const {
    return std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.ad.get() == &ad; });
}

bool AdNetwork::complete_pending(std::vector<Pending>::iterator it, bool ok) {
    if (it == pending_.end()) return false;
    // The entry is taken out of the list before it is finished, so it completes once. The caller's
    // choice of result overrides the frame wait, the latency and the drawn outcome.
    Pending p = std::move(*it);
    pending_.erase(it);
    finish(std::move(p), ok);
    deliver_if_between_frames();
    return true;
}

bool AdNetwork::complete_load(const AdObject& ad, bool ok) {
    return complete_pending(
        std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.ad.get() == &ad; }),
        ok);
}

bool AdNetwork::complete_load(AdKind kind, int serial, bool ok) {
    for (auto& p : pending_)
        if (p.ad && p.ad->kind() == kind && p.ad->serial() == serial) return complete_load(*p.ad, ok);
    return false;
}

bool AdNetwork::complete_rewarded_interstitial_load(bool ok) {
    return complete_pending(
        std::find_if(pending_.begin(), pending_.end(), [](const Pending& p) { return !p.ad; }), ok);
}

std::vector<std::shared_ptr<BannerView>> AdNetwork::visible_banners() const {
    std::vector<std::shared_ptr<BannerView>> out;
    // Locking skips banners the game has already released.
    for (auto& w : banners_)
        if (auto b = w.lock(); b && b->state() == AdState::showing) out.push_back(std::move(b));
    return out;
}

std::vector<std::shared_ptr<BannerView>> AdNetwork::placed_banners() const {
    std::vector<std::shared_ptr<BannerView>> out;
    // Unlike visible_banners, this also counts a banner set visible whose load is still running,
    // so a banner being reloaded keeps its place.
    for (auto& w : banners_)
        if (auto b = w.lock();
            b && (b->state() == AdState::showing || (b->state() == AdState::loading && b->visible())))
            out.push_back(std::move(b));
    return out;
}

}  // namespace bl::ads

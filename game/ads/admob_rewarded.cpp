// Rewarded ads and rewarded interstitials, and the rewards they pay into the
// level scene through the reward flags.
#include "game/ads/ad_scene.h"
#include "game/ads/admob_manager.h"
#include "game/state/log_lines.h"
#include "game/state/pref_keys.h"
#include "game/state/progression.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"

namespace keys = game::keys;

namespace {
// Used for all three tiers while testAds is on, so the editor's ids are ignored then.
constexpr const char* kTestRewardedId = "ca-app-pub-3940256099942544/5224354917";
// A fixed sum that GiveReward pays while ThreeX is 1; it is not three times some earlier amount.
constexpr int kTripleRewardCoins = 3000;
/// Seconds of real time before a rewarded tier whose load failed is asked for again.
constexpr float kRewardedRetrySeconds = 20;

// Looked up afresh for each event, and each caller tests it for null before reporting to the
// level.
AdScene* level_scene() { return AdScene::current(AdScene::Kind::Level); }
}  // namespace

// Points at the member itself, so a caller can replace the advertisement in it. Null means t is
// outside 0 to 2; a valid tier may still hold an empty pointer, hence the two separate checks in
// callers.
std::shared_ptr<bl::ads::RewardedAd>* AdmobManager::rewarded_tier(int t) {
    switch (t) {
        case 0: return &rewardBasedVideo0;
        case 1: return &rewardBasedVideo1;
        case 2: return &rewardBasedVideo2;
        default: return nullptr;
    }
}

std::shared_ptr<bl::ads::RewardedInterstitialAd>* AdmobManager::rewarded_interstitial_tier(int t) {
    switch (t) {
        case 0: return &rewardedInterstitialAd0;
        case 1: return &rewardedInterstitialAd1;
        case 2: return &rewardedInterstitialAd2;
        default: return nullptr;
    }
}

// The lowest held tier wins, and the result is empty when none is held. The returned shared
// pointer keeps the advertisement alive even if its tier is replaced meanwhile.
std::shared_ptr<bl::ads::RewardedInterstitialAd> AdmobManager::first_rewarded_interstitial() const {
    if (rewardedInterstitialAd0) return rewardedInterstitialAd0;
    if (rewardedInterstitialAd1) return rewardedInterstitialAd1;
    return rewardedInterstitialAd2;
}

// --- Rewarded ads ------------------------------------------------------------------

void AdmobManager::RequestRewardedVideo() {
    const int t = rewardBasedVideoNo;
    auto* tier = rewarded_tier(t);
    if (!tier) return;
    log(game::log_lines::RequestReward);
    log(game::log_lines::RewardedRequest + std::to_string(t));
    adUnitId = testAds ? kTestRewardedId
                       : tier_id(t, ANDROID_RewardedIdMy0, ANDROID_RewardedIdMy1, ANDROID_RewardedIdMy2);
    // Without a network object the tier keeps the advertisement it had; only adUnitId and the log
    // have changed by now.
    bl::ads::AdNetwork* ads = sdk();
    if (!ads) return;
    // Dropped, not destroyed: an advertisement on screen still reports its reward and close.
    *tier = ads->create_rewarded(adUnitId);
    (*tier)->load(npa_request());
    // Subscriptions belong to one advertisement object, so each new one needs its own. The call
    // finds the object through rewardBasedVideoNo, which must still name tier t here.
    RegisterRewardEvents();
}

void AdmobManager::RegisterRewardEvents() {
    auto* tier = rewarded_tier(rewardBasedVideoNo);
    if (!tier || !*tier) return;
    bl::ads::RewardedAd& ad = **tier;
    ad.loaded.subscribe(bind(&AdmobManager::HandleRewardedAdLoaded));
    ad.failed_to_load.subscribe(bind(&AdmobManager::HandleRewardedAdFailedToLoad));
    ad.opening.subscribe(bind(&AdmobManager::HandleRewardedAdOpening));
    ad.failed_to_show.subscribe(bind(&AdmobManager::HandleRewardedAdFailedToShow));
    ad.user_earned_reward.subscribe(bind(&AdmobManager::HandleUserEarnedReward));
    ad.closed.subscribe(bind(&AdmobManager::HandleRewardedAdClosed));
}

// False for a tier never requested as well as for one whose advertisement is not loaded.
bool AdmobManager::IsVideoAdReady0() const { return rewardBasedVideo0 && rewardBasedVideo0->is_loaded(); }
bool AdmobManager::IsVideoAdReady1() const { return rewardBasedVideo1 && rewardBasedVideo1->is_loaded(); }
bool AdmobManager::IsVideoAdReady2() const { return rewardBasedVideo2 && rewardBasedVideo2->is_loaded(); }

// Tries the sources in order and shows at most one advertisement. With tier 0 not loaded and tier
// 1 loaded, it shows tier 1, leaves the pointer at 1 and requests tier 1 again.
void AdmobManager::ShowRewardBasedVideo() {
    bl::ads::AdNetwork* ads = sdk();
    if (!ads || !ads->network_reachable()) return;
    for (int t = 0; t < 3; ++t) {
        auto* tier = rewarded_tier(t);
        if (!*tier || !(*tier)->is_loaded()) continue;
        // Must precede RequestRewardedVideo, which takes its tier from this pointer, not from an
        // argument.
        rewardBasedVideoNo = t;
        (*tier)->show();
        RequestRewardedVideo();  // tier t anew, while the shown one stays on screen
        log(game::log_lines::RewardedShow + std::to_string(t));
        return;
    }
    if (auto held = first_rewarded_interstitial()) {
        // The reward may come after this manager is gone. The life token is tested first, so the
        // captured this is not used then.
        held->show([this, life = life_token()](const bl::ads::Reward& r) {
            if (!life.expired()) userEarnedRewardCallback(r);
        });
        return;
    }
    // This call shows nothing: a successful load is stored by AdLoadCallback and waits for a later
    // show call.
    RequestRewardedInterstitialVideo();
}

void AdmobManager::HandleRewardedAdLoaded(const Sender&, const Args&) {
    log("HandleRewardedAdLoaded event received");
}

void AdmobManager::HandleRewardedAdFailedToLoad(const Sender& sender, const Args&) {
    log(game::log_lines::RewardedFailedToLoad);
    // Moves the pointer without requesting anything; after tier 2 it returns to 0.
    rewardBasedVideoNo = next_ad_tier(rewardBasedVideoNo);
    // The level decides whether it matters: only to a player waiting on an advertisement.
    if (AdScene* level = level_scene()) level->rewarded_ad_failed();
    // A tier left failed would stay so for the run: it is tried again later.
    for (int t = 0; t < 3; ++t)
        if (*rewarded_tier(t) && *rewarded_tier(t) == sender) start_routine(retry_rewarded(t));
}

bl::Routine AdmobManager::retry_rewarded(int t) {
    // Holding the failed advertisement through the wait keeps its address from being reused, so
    // the comparison below reliably tells whether the tier was replaced.
    const std::shared_ptr<bl::ads::RewardedAd> failed = *rewarded_tier(t);
    co_await bl::wait_realtime(kRewardedRetrySeconds);
    // Requested anew meanwhile (shown, rewarded): nothing to retry.
    if (*rewarded_tier(t) != failed || !failed || failed->state() != bl::ads::AdState::failed) co_return;
    // Undoes the step to the next tier made on failure. If tier 1 failed and the pointer went to
    // 2, it is set back to 1 so that the request reloads tier 1.
    rewardBasedVideoNo = t;
    RequestRewardedVideo();
}

void AdmobManager::HandleRewardedAdOpening(const Sender&, const Args&) {
    log(game::log_lines::RewardedOpening);
}

void AdmobManager::HandleRewardedAdFailedToShow(const Sender&, const Args&) {
    log(game::log_lines::RewardedFailedToShow);
}

// The SDK's reward details are ignored; the preference flags decide what is paid.
void AdmobManager::HandleUserEarnedReward(const Sender&, const Args&) {
    AllRewardsOnWatchingRewardedAds();
    RequestRewardedVideo();
    log(game::log_lines::Reward);
}

void AdmobManager::HandleRewardedAdClosed(const Sender&, const Args&) {
    log(game::log_lines::RewardedClosed);
    // The flags as they stand now: the reward of this advertisement, if earned,
    // was paid before its close came.
    bl::PrefStore& prefs = engine().prefs();
    // With yescalled at 1 a revive was granted, and neither branch below runs. With both flags at
    // 0 the level hears of an unrewarded close; with only ThreeX at 1 that flag is cleared after a
    // delay.
    const int yescalled = prefs.get_int(keys::yescalled);
    const int triple = prefs.get_int(keys::ThreeX);
    if (yescalled == 0 && triple == 0) {
        if (AdScene* level = level_scene()) level->rewarded_ad_closed_unrewarded();
    } else if (yescalled == 0 && triple == 1) {
        // The method is called by name, so renaming close3x means changing this string and the one
        // in GiveReward.
        invoke("close3x", 2.0f);
    }
}

// --- Rewards ---------------------------------------------------------------------------

void AdmobManager::AllRewardsOnWatchingRewardedAds() { GiveReward(); }

// Pays by flag: ThreeX at 1 adds 3000 coins, Reviveme at 1 alone grants a revive, and both at 0
// pay nothing.
void AdmobManager::GiveReward() {
    bl::PrefStore& prefs = engine().prefs();
    if (prefs.get_int(keys::ThreeX) == 1) {
        game::add_coins(prefs, kTripleRewardCoins);
        prefs.set_int(keys::yescalled, 0);
        prefs.set_int(keys::Reviveme, 0);
        if (AdScene* level = level_scene()) level->triple_reward_paid();
        // Delayed, so a close event arriving before it runs still reads ThreeX as 1 and is not
        // reported as unrewarded.
        invoke("close3x", 0.1f);
    }
    // After a tripled reward "Reviveme" is 0: both flags set pay the coins only.
    if (prefs.get_int(keys::Reviveme) == 1) {
        prefs.set_int(keys::ThreeX, 0);
        // Marks the revive as granted; CarManager::Revived sets it back to 0 once the car is put
        // back.
        prefs.set_int(keys::yescalled, 1);
        prefs.set_int(keys::Reviveme, 0);
    }
}

// Harmless to run twice, as can happen when both the reward and the close schedule it.
void AdmobManager::close3x() { engine().prefs().set_int(keys::ThreeX, 0); }

// --- Rewarded interstitials ------------------------------------------------------------

void AdmobManager::RequestRewardedInterstitialVideo() {
    const int t = rewardInterBasedVideoNo;
    if (!rewarded_interstitial_tier(t)) return;
    adUnitId = tier_id(t, ANDROID_RewardedInterstitialId0, ANDROID_RewardedInterstitialId1,
                       ANDROID_RewardedInterstitialId2);
    bl::ads::AdNetwork* ads = sdk();
    if (!ads) return;
    // Unlike a rewarded ad, no object exists until the load ends, so the tier keeps its previous
    // advertisement until the callback stores a new one.
    ads->load_rewarded_interstitial(
        adUnitId, bl::ads::AdRequest::Builder().build(),
        [this, life = life_token()](std::shared_ptr<bl::ads::RewardedInterstitialAd> ad,
                                    const std::optional<bl::ads::AdError>& error) {
            if (!life.expired()) AdLoadCallback(std::move(ad), error);
        });
}

void AdmobManager::AdLoadCallback(std::shared_ptr<bl::ads::RewardedInterstitialAd> ad,
                                  const std::optional<bl::ads::AdError>& error) {
    // A failed load changes neither the held advertisements nor the tier pointer.
    if (error || !ad) return;
    // The tier the pointer names now, which may differ from the one asked for.
    auto* tier = rewarded_interstitial_tier(rewardInterBasedVideoNo);
    if (!tier) return;
    *tier = std::move(ad);
    // The tier owns the advertisement from here on, so the reference stays valid while the
    // handlers are attached.
    bl::ads::RewardedInterstitialAd& held = **tier;
    held.failed_to_present.subscribe(bind(&AdmobManager::HandleAdFailedToPresent));
    held.presented.subscribe(bind(&AdmobManager::HandleAdDidPresent));
    held.dismissed.subscribe(bind(&AdmobManager::HandleAdDidDismiss));
    held.paid.subscribe(bind(&AdmobManager::HandlePaidEvent));
}

// Shows only what is already held: unlike ShowRewardBasedVideo, it neither checks the network nor
// requests an advertisement when there is none.
void AdmobManager::ShowRewardedInterstitialAd() {
    if (auto held = first_rewarded_interstitial()) {
        held->show([this, life = life_token()](const bl::ads::Reward& r) {
            if (!life.expired()) userEarnedRewardCallback(r);
        });
    }
}

// Joins the path of rewarded ads, so both kinds pay through the same flags, whatever reward the
// SDK names.
void AdmobManager::userEarnedRewardCallback(const bl::ads::Reward&) { AllRewardsOnWatchingRewardedAds(); }

void AdmobManager::HandleAdFailedToPresent(const Sender&, const Args&) {
    log(game::log_lines::RewardedInterstitialFailedToPresent);
    // Advanced before the request so that the next tier is loaded: a failure with the pointer at 2
    // requests tier 0.
    rewardInterBasedVideoNo = next_ad_tier(rewardInterBasedVideoNo);
    RequestRewardedInterstitialVideo();
    if (AdScene* level = level_scene()) level->rewarded_ad_failed();
}

void AdmobManager::HandleAdDidPresent(const Sender&, const Args&) {
    log(game::log_lines::RewardedInterstitialPresented);
}

void AdmobManager::HandleAdDidDismiss(const Sender&, const Args&) {
    log(game::log_lines::RewardedInterstitialDismissed);
}

// Concerns advertising revenue, not the player's reward, which comes through the callback given to
// show.
void AdmobManager::HandlePaidEvent(const Sender&, const Args&) {
    log(game::log_lines::RewardedInterstitialPaid);
}

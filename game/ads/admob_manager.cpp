// The ad manager's creation, start-up and class declaration.
#include "game/ads/admob_manager.h"

#include <string>

#include "game/ads/ad_scene.h"
#include "game/state/log_lines.h"
#include "game/state/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"

namespace keys = game::keys;

// Holds the one manager that takes part. `Awake` fills it, `Start` compares against it, and the
// reset in `describe` clears it.
bl::Slot<AdmobManager> AdmobManager::instance;
// The tier pointers below act as hidden arguments: a request reads its tier from them, so a caller
// sets the pointer first and then calls. `wait_advert(1)`, for instance, sets `intersNo` to 1
// before it requests a replacement for the advertisement it showed.
int AdmobManager::intersNo = 0;
// Moves on only when a banner fails to load; a value outside 0 to 2 makes `RequestBanner` return
// without doing anything.
int AdmobManager::bannerNo = 0;
int AdmobManager::rewardBasedVideoNo = 0;
int AdmobManager::rewardInterBasedVideoNo = 0;

// Goes round the tiers 0, 1, 2 and back to 0. Any other value also gives 0, so a pointer set to 7
// is back in range after one step. When the banner of tier 0 fails to load, `bannerNo` becomes 1
// and the next request fills `bannerView1`.
int next_ad_tier(int t) { return t == 0 ? 1 : t == 1 ? 2 : 0; }

void AdmobManager::Awake() {
    // One ad manager for the whole run: a later one (the menu scene loaded
    // again) takes no part in anything.
    if (!instance.empty() && instance.get() != this) {
        // Leaves before the slot is set and before the object is made to survive loads, so the
        // first manager keeps its advertisements and its place.
        engine().destroy(gameObject());
        return;
    }
    instance.set(this);
    // The advertisements and their handlers belong to this object, so it has to stay when the
    // scene that created it goes.
    gameObject().survive_loads();
}

// Fills the stock at start-up: an interstitial for each tier, a banner if allowed, then the
// rewarded kinds. Relies on `Awake` having settled which manager holds the slot.
void AdmobManager::Start() {
    // A duplicate that still gets this far must not move the shared tier pointers or request a
    // second set of advertisements.
    if (instance.get() != this) return;
    // Read ahead of the requests, because `npa_request` copies this value into each one it builds.
    NpaValue = engine().prefs().get_int(keys::npa, keys::kNpaDefault);
    // The callback is empty: the requests below follow at once and do not wait for the SDK to
    // report that it is ready.
    if (bl::ads::AdNetwork* ads = sdk()) ads->initialize([] {});
    // Leaves `intersNo` at 2; later requests from `wait_advert` set it again to the tier just
    // shown.
    for (int t = 0; t < 3; ++t) {
        intersNo = t;
        RequestInterstitial(false);
    }
    // A missing privacy key reads as 0, so no banner is requested here until the key has been
    // stored as 1. Only one tier is requested; the others come into play through failed loads.
    if (engine().prefs().get_int(keys::yesprivacy, 0) == 1 && loadBannerInStart) RequestBanner();
    for (int t = 0; t < 3; ++t) {
        rewardBasedVideoNo = t;
        RequestRewardedVideo();
    }
    // Called once, without a loop over the tiers as above.
    RequestRewardedInterstitialVideo();
}

// Takes up a changed consent value from the preferences. It counts for requests built from now on;
// advertisements already requested went out with the earlier value and are not requested again
// here.
void AdmobManager::ConsentChanged() {
    NpaValue = engine().prefs().get_int(keys::npa, keys::kNpaDefault);
    log(game::log_lines::ConsentChanged + std::to_string(NpaValue));
}

// Looked up at each call and null when the engine has no such service, so callers test the result
// before they use it.
bl::ads::AdNetwork* AdmobManager::sdk() const { return engine().service<bl::ads::AdNetwork>(); }

bl::ads::AdHandler AdmobManager::bind(Handler h) {
    // Events can outlive the manager (a dropped advertisement still reports);
    // a handler of a destroyed manager does nothing.
    return [this, h, life = life_token()](const Sender& sender, const Args& args) {
        // The token is tested before `this` is touched, since the captured pointer alone cannot
        // tell that the manager is gone.
        if (!life.expired()) (this->*h)(sender, args);
    };
}

// Built anew for each load, so it carries `NpaValue` as it stands at that moment; a value of 1
// goes out as the text "1".
bl::ads::AdRequest AdmobManager::npa_request() const {
    return bl::ads::AdRequest::Builder().add_extra("npa", std::to_string(NpaValue)).build();
}

void AdmobManager::log(const std::string& line) { engine().log().write(line); }

// Declares the class to the engine: shared state with its reset first, then the fields, then the
// operations callable by name. The names are plain strings, so the compiler will not notice when
// one no longer matches what looks it up.
void AdmobManager::describe(bl::ClassBuilder<AdmobManager>& c) {
    c.slot(&AdmobManager::instance)
        .class_field("intersNo", &AdmobManager::intersNo)
        .class_field("bannerNo", &AdmobManager::bannerNo)
        .class_field("rewardBasedVideoNo", &AdmobManager::rewardBasedVideoNo)
        .class_field("rewardInterBasedVideoNo", &AdmobManager::rewardInterBasedVideoNo)
        .on_reset([] {
            // Static members outlive an engine. Without this reset a new engine would start with
            // the tiers where the last one left them, such as `intersNo` at 2 after `Start`.
            instance.clear();
            intersNo = 0;
            bannerNo = 0;
            rewardBasedVideoNo = 0;
            rewardInterBasedVideoNo = 0;
        });
    // Adds the attached scenes to this class's state with a reset of their own, so they are
    // dropped as well.
    AdScene::describe_state(c);
    c.field("ANDROID_BannerId0", &AdmobManager::ANDROID_BannerId0)
        .field("ANDROID_BannerId1", &AdmobManager::ANDROID_BannerId1)
        .field("ANDROID_BannerId2", &AdmobManager::ANDROID_BannerId2)
        .field("ANDROID_InterstitialId0", &AdmobManager::ANDROID_InterstitialId0)
        .field("ANDROID_InterstitialId1", &AdmobManager::ANDROID_InterstitialId1)
        .field("ANDROID_InterstitialId2", &AdmobManager::ANDROID_InterstitialId2)
        .field("ANDROID_RewardedIdMy0", &AdmobManager::ANDROID_RewardedIdMy0)
        .field("ANDROID_RewardedIdMy1", &AdmobManager::ANDROID_RewardedIdMy1)
        .field("ANDROID_RewardedIdMy2", &AdmobManager::ANDROID_RewardedIdMy2)
        .field("ANDROID_RewardedInterstitialId0", &AdmobManager::ANDROID_RewardedInterstitialId0)
        .field("ANDROID_RewardedInterstitialId1", &AdmobManager::ANDROID_RewardedInterstitialId1)
        .field("ANDROID_RewardedInterstitialId2", &AdmobManager::ANDROID_RewardedInterstitialId2)
        .field("bannerAdsize", &AdmobManager::bannerAdsize)
        .field("bannerAdPosition", &AdmobManager::bannerAdPosition)
        .field("loadBannerInStart", &AdmobManager::loadBannerInStart)
        .field("testAds", &AdmobManager::testAds)
        .field("NpaValue", &AdmobManager::NpaValue)
        .field("bannerView0", &AdmobManager::bannerView0)
        .field("bannerView1", &AdmobManager::bannerView1)
        .field("bannerView2", &AdmobManager::bannerView2)
        .field("interstitial0", &AdmobManager::interstitial0)
        .field("interstitial1", &AdmobManager::interstitial1)
        .field("interstitial2", &AdmobManager::interstitial2)
        .field("rewardBasedVideo0", &AdmobManager::rewardBasedVideo0)
        .field("rewardBasedVideo1", &AdmobManager::rewardBasedVideo1)
        .field("rewardBasedVideo2", &AdmobManager::rewardBasedVideo2)
        .field("rewardedInterstitialAd0", &AdmobManager::rewardedInterstitialAd0)
        .field("rewardedInterstitialAd1", &AdmobManager::rewardedInterstitialAd1)
        .field("rewardedInterstitialAd2", &AdmobManager::rewardedInterstitialAd2)
        .field("adUnitId", &AdmobManager::adUnitId)
        // Interstitials.
        .op("ConsentChanged", &AdmobManager::ConsentChanged)
        .op("ShowInterstitial", &AdmobManager::ShowInterstitial)
        .op("RequestInterstitial", &AdmobManager::RequestInterstitial)
        .op("HandleInterstitialLoaded", &AdmobManager::HandleInterstitialLoaded)
        .op("HandleInterstitialFailedToLoad", &AdmobManager::HandleInterstitialFailedToLoad)
        .op("HandleInterstitialOpened", &AdmobManager::HandleInterstitialOpened)
        .op("HandleInterstitialClosed", &AdmobManager::HandleInterstitialClosed)
        // Banners: the three requests are told apart by their arguments.
        .op("RequestBanner", static_cast<void (AdmobManager::*)()>(&AdmobManager::RequestBanner))
        .op("RequestBanner",
            static_cast<void (AdmobManager::*)(bl::Vec2, bl::Vec2)>(&AdmobManager::RequestBanner))
        .op("RequestBanner", static_cast<void (AdmobManager::*)(bl::ads::AdSize, bl::ads::AdPosition, bool)>(
                                 &AdmobManager::RequestBanner))
        .op("ShowBannerAd", &AdmobManager::ShowBannerAd)
        .op("HideBannerAd", &AdmobManager::HideBannerAd)
        .op("DestroyBannerAd", &AdmobManager::DestroyBannerAd)
        .op("HandleAdLoaded", &AdmobManager::HandleAdLoaded)
        .op("HandleAdFailedToLoad", &AdmobManager::HandleAdFailedToLoad)
        .op("HandleAdOpened", &AdmobManager::HandleAdOpened)
        .op("HandleAdClosed", &AdmobManager::HandleAdClosed)
        // Rewarded ads.
        .op("ShowRewardBasedVideo", &AdmobManager::ShowRewardBasedVideo)
        .op("RequestRewardedVideo", &AdmobManager::RequestRewardedVideo)
        .op("IsVideoAdReady0", &AdmobManager::IsVideoAdReady0)
        .op("IsVideoAdReady1", &AdmobManager::IsVideoAdReady1)
        .op("IsVideoAdReady2", &AdmobManager::IsVideoAdReady2)
        .op("RequestRewardedInterstitialVideo", &AdmobManager::RequestRewardedInterstitialVideo)
        .op("ShowRewardedInterstitialAd", &AdmobManager::ShowRewardedInterstitialAd)
        .op("HandleRewardedAdLoaded", &AdmobManager::HandleRewardedAdLoaded)
        .op("HandleRewardedAdFailedToLoad", &AdmobManager::HandleRewardedAdFailedToLoad)
        .op("HandleRewardedAdOpening", &AdmobManager::HandleRewardedAdOpening)
        .op("HandleRewardedAdFailedToShow", &AdmobManager::HandleRewardedAdFailedToShow)
        .op("HandleUserEarnedReward", &AdmobManager::HandleUserEarnedReward)
        .op("HandleRewardedAdClosed", &AdmobManager::HandleRewardedAdClosed)
        // Delayed calls by name.
        .op("close3x", &AdmobManager::close3x);
}

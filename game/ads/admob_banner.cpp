// Banners: one tier at a time, the next tier requested at once when a load fails.
#include <cmath>
#include <limits>

#include "game/ads/admob_manager.h"
#include "game/state/log_lines.h"
#include "platform/engine/engine.h"

namespace {
constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";

bl::ads::AdSize sdk_size(BannerAdSizes s) {
    switch (s) {
        case BannerAdSizes::StandardBanner_320x50: return bl::ads::AdSize::banner();
        case BannerAdSizes::IABMediumRectangle_300x250: return bl::ads::AdSize::medium_rectangle();
        case BannerAdSizes::IABBanner_468x60: return bl::ads::AdSize::full_banner();
        case BannerAdSizes::Leaderboard_728x90: return bl::ads::AdSize::leaderboard();
        case BannerAdSizes::SmartBanner: return bl::ads::AdSize::smart_banner();
        // The SDK names no 320 x 100 size; the request asks for exactly that as a custom size.
        case BannerAdSizes::LargeBanner_320x100: return bl::ads::AdSize::custom(320, 100);
    }
    return bl::ads::AdSize::banner();  // a value outside the editor's list
}

/// Cut toward zero; values beyond a whole number's range (or not numbers) are held at its ends.
int whole(float f) {
    if (std::isnan(f)) return 0;
    constexpr float lo = static_cast<float>(std::numeric_limits<int>::min());
    constexpr float hi = 2147483520.0f;  // the largest float below 2^31
    if (f <= lo) return std::numeric_limits<int>::min();
    if (f >= hi) return static_cast<int>(hi);
    return static_cast<int>(f);
}
}  // namespace

std::shared_ptr<bl::ads::BannerView>* AdmobManager::banner_tier(int t) {
    switch (t) {
        case 0: return &bannerView0;
        case 1: return &bannerView1;
        case 2: return &bannerView2;
        default: return nullptr;
    }
}

std::shared_ptr<bl::ads::BannerView>* AdmobManager::first_banner() {
    // A failed or destroyed view stays in its field, so this is tier 0's once
    // tier 0 has been requested.
    for (int t = 0; t < 3; ++t)
        if (auto* tier = banner_tier(t); *tier) return tier;
    return nullptr;
}

void AdmobManager::start_banner(bl::ads::BannerView& view) {
    view.loaded.subscribe(bind(&AdmobManager::HandleAdLoaded));
    view.failed_to_load.subscribe(bind(&AdmobManager::HandleAdFailedToLoad));
    view.opening.subscribe(bind(&AdmobManager::HandleAdOpened));
    view.closed.subscribe(bind(&AdmobManager::HandleAdClosed));
    view.load(npa_request());
}

void AdmobManager::RequestBanner() {
    const int t = bannerNo;
    auto* tier = banner_tier(t);
    bl::ads::AdNetwork* ads = sdk();
    if (!tier || !ads) return;
    if (*tier) (*tier)->destroy();
    const std::string& id = tier_id(t, ANDROID_BannerId0, ANDROID_BannerId1, ANDROID_BannerId2);
    *tier = ads->create_banner(testAds ? kTestBannerId : id, sdk_size(bannerAdsize), bannerAdPosition);
    start_banner(**tier);
}

void AdmobManager::RequestBanner(bl::Vec2 custom_BannerSize, bl::Vec2 custom_BannerPos) {
    const int t = bannerNo;
    auto* tier = banner_tier(t);
    bl::ads::AdNetwork* ads = sdk();
    if (!tier || !ads) return;
    if (*tier) (*tier)->destroy();
    auto size = bl::ads::AdSize::custom(whole(custom_BannerSize.x), whole(custom_BannerSize.y));
    // The editor id of the tier: the test id is never used for a custom size.
    const std::string& id = tier_id(t, ANDROID_BannerId0, ANDROID_BannerId1, ANDROID_BannerId2);
    *tier = ads->create_banner(id, size, whole(custom_BannerPos.x), whole(custom_BannerPos.y));
    start_banner(**tier);
}

void AdmobManager::RequestBanner(bl::ads::AdSize BannerSize, bl::ads::AdPosition BannerPos, bool Hide) {
    const int t = bannerNo;
    auto* tier = banner_tier(t);
    bl::ads::AdNetwork* ads = sdk();
    if (!tier || !ads) return;
    if (*tier) (*tier)->destroy();
    const std::string& id = tier_id(t, ANDROID_BannerId0, ANDROID_BannerId1, ANDROID_BannerId2);
    *tier = ads->create_banner(testAds ? kTestBannerId : id, BannerSize, BannerPos);
    start_banner(**tier);
    if (Hide) HideBannerAd();
}

void AdmobManager::HideBannerAd() {
    log(game::log_lines::BannerHidden);
    if (auto* tier = first_banner()) (*tier)->hide();
}

void AdmobManager::ShowBannerAd() {
    if (auto* tier = first_banner()) (*tier)->show();
}

void AdmobManager::DestroyBannerAd() {
    // The field keeps the destroyed view; the SDK ignores it from now on.
    if (auto* tier = first_banner()) (*tier)->destroy();
}

void AdmobManager::HandleAdLoaded(const Sender&, const Args&) { log(game::log_lines::BannerLoaded); }

void AdmobManager::HandleAdFailedToLoad(const Sender&, const Args&) {
    log(game::log_lines::BannerFailedToLoad);
    bannerNo = next_ad_tier(bannerNo);
    RequestBanner();
}

void AdmobManager::HandleAdOpened(const Sender&, const Args&) { log("HandleAdOpened event received"); }

void AdmobManager::HandleAdClosed(const Sender&, const Args&) { log("HandleAdClosed event received"); }

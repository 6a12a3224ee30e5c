// Interstitials: the three tiers, their requests and the sequences that show
// them behind the current scene's loading-advert panel.
#include "game/ads/ad_scene.h"
#include "game/ads/admob_manager.h"
#include "game/state/log_lines.h"
#include "game/state/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"

namespace keys = game::keys;

namespace {
constexpr const char* kTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";
}

std::shared_ptr<bl::ads::InterstitialAd>* AdmobManager::interstitial_tier(int t) {
    switch (t) {
        case 0: return &interstitial0;
        case 1: return &interstitial1;
        case 2: return &interstitial2;
        default: return nullptr;
    }
}

void AdmobManager::RequestInterstitial(bool showInstantly) {
    const int t = intersNo;
    auto* tier = interstitial_tier(t);
    if (!tier) return;  // a pointer set out of range names no tier
    log(game::log_lines::InterstitialRequest + std::to_string(t));
    bl::ads::AdNetwork* ads = sdk();
    if (!ads) return;
    if (*tier) (*tier)->destroy();
    *tier = ads->create_interstitial(
        testAds ? kTestInterstitialId
                : tier_id(t, ANDROID_InterstitialId0, ANDROID_InterstitialId1, ANDROID_InterstitialId2));
    bl::ads::InterstitialAd& ad = **tier;
    ad.loaded.subscribe(bind(&AdmobManager::HandleInterstitialLoaded));
    ad.failed_to_load.subscribe(bind(&AdmobManager::HandleInterstitialFailedToLoad));
    ad.opening.subscribe(bind(&AdmobManager::HandleInterstitialOpened));
    ad.closed.subscribe(bind(&AdmobManager::HandleInterstitialClosed));
    ad.load(npa_request());
    if (showInstantly) ad.show();
}

void AdmobManager::ShowInterstitial() {
    log(game::log_lines::Interstitial);
    if (interstitial0 && interstitial0->is_loaded()) {
        log(game::log_lines::InterstitialShow0);
        start_routine(wait_advert0());
    } else if (interstitial1 && interstitial1->is_loaded()) {
        log(game::log_lines::InterstitialShow1);
        start_routine(wait_advert1());
    } else if (interstitial2 && interstitial2->is_loaded()) {
        log(game::log_lines::InterstitialShow2);
        start_routine(wait_advert2());
    } else {
        RequestInterstitial(false);
    }
}

bl::Routine AdmobManager::wait_advert0() { return wait_advert(0); }
bl::Routine AdmobManager::wait_advert1() { return wait_advert(1); }
bl::Routine AdmobManager::wait_advert2() { return wait_advert(2); }

// Waits count real time: the interstitial runs on while the game's time is
// paused or scaled (and, while it is on screen, the game is suspended).
bl::Routine AdmobManager::wait_advert(int t) {
    show_loading_advert_panel(true);
    co_await bl::wait_realtime(2.0f);
    // No second look at whether it is still loaded: the SDK ignores a stale show.
    if (auto* tier = interstitial_tier(t); tier && *tier) (*tier)->show();
    co_await bl::wait_realtime(1.0f);
    show_loading_advert_panel(false);
    co_await bl::wait_realtime(2.0f);
    intersNo = t;
    RequestInterstitial(false);
}

void AdmobManager::show_loading_advert_panel(bool on) {
    // The panel is looked up anew each time: the scene may have changed.
    const auto kind =
        engine().prefs().get_int(keys::MainMenu) == 1 ? AdScene::Kind::Menu : AdScene::Kind::Level;
    AdScene* scene = AdScene::current(kind);
    if (bl::SceneObject* panel = scene ? scene->advert_panel() : nullptr) panel->set_active(on);
}

void AdmobManager::HandleInterstitialLoaded(const Sender&, const Args&) {
    log(game::log_lines::InterstitialLoaded);
}

void AdmobManager::HandleInterstitialFailedToLoad(const Sender&, const Args&) {
    log(game::log_lines::InterstitialFailedToLoad);
}

void AdmobManager::HandleInterstitialOpened(const Sender&, const Args&) {
    log(game::log_lines::InterstitialOpened);
}

void AdmobManager::HandleInterstitialClosed(const Sender&, const Args&) {
    log(game::log_lines::InterstitialClosed);
}

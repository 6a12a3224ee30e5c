/*
 * Forwards button presses to the ad manager, looking it up at each press so the panel holds no
 * pointer that could go stale. Showing a rewarded video runs the manager's whole tier search,
 * including its fallback to a rewarded interstitial. The presses return no result, so the outcome
 * of an operation has to be seen on screen or in the log.
 */
#include "game/ads/admob_test_call.h"

#include "game/ads/admob_manager.h"
#include "platform/engine/engine.h"

namespace {
/// The panel expects an ad manager in its scene; without one a press does nothing.
AdmobManager* ads() { return AdmobManager::instance.get(); }
}  // namespace

void AdmobTestCall::LoadInterstitial() {
    if (AdmobManager* a = ads()) a->RequestInterstitial(false);
}

void AdmobTestCall::ShowInterstitial() {
    if (AdmobManager* a = ads()) a->ShowInterstitial();
}

void AdmobTestCall::LoadBanner() {
    if (AdmobManager* a = ads()) a->RequestBanner();
}

void AdmobTestCall::ShowBanner() {
    if (AdmobManager* a = ads()) a->ShowBannerAd();
}

void AdmobTestCall::HideBanner() {
    if (AdmobManager* a = ads()) a->HideBannerAd();
}

void AdmobTestCall::DestroyBanner() {
    if (AdmobManager* a = ads()) a->DestroyBannerAd();
}

void AdmobTestCall::ShowRewardedVideo() {
    if (AdmobManager* a = ads()) a->ShowRewardBasedVideo();
}

void AdmobTestCall::LoadRewardedBasedVideo() {}

// Goes straight to the engine, so it works without an ad manager.
void AdmobTestCall::SceneLoad() { engine().load_scene(sceneToLoad); }

// The strings are the names the operations are registered under, so keep them in step with
// whatever refers to them.
void AdmobTestCall::describe(bl::ClassBuilder<AdmobTestCall>& c) {
    c.field("sceneToLoad", &AdmobTestCall::sceneToLoad)
        .op("LoadInterstitial", &AdmobTestCall::LoadInterstitial)
        .op("ShowInterstitial", &AdmobTestCall::ShowInterstitial)
        .op("LoadBanner", &AdmobTestCall::LoadBanner)
        .op("ShowBanner", &AdmobTestCall::ShowBanner)
        .op("HideBanner", &AdmobTestCall::HideBanner)
        .op("DestroyBanner", &AdmobTestCall::DestroyBanner)
        .op("ShowRewardedVideo", &AdmobTestCall::ShowRewardedVideo)
        .op("LoadRewardedBasedVideo", &AdmobTestCall::LoadRewardedBasedVideo)
        .op("SceneLoad", &AdmobTestCall::SceneLoad);
}
